#pragma once
// The road matcher: snaps each GPS fix to the road network. For each fix it
// runs the fix filter (which also drives the road-following estimate while
// no valid fix comes), the candidate search and the candidate selection,
// and keeps the last result and the history the stages consult.

#include <memory>
#include <vector>

#include "cycling/map/match/candidate_search.h"
#include "cycling/map/match/candidate_selector.h"
#include "cycling/map/match/fix_filter.h"

class CMapMatcher {
public:
    CMapMatcher();
    CMapMatcher(const CMapMatcher&) = delete;
    CMapMatcher& operator=(const CMapMatcher&) = delete;

    // Builds the stages over the parameters (which must outlive the matcher)
    // and seeds the history.
    void Init(const MatchParams* params, const MatchResult& seed, CJunctionTable* junctions, CLinkTable* links);
    void ProcessFix(const MatchInput& input);
    // Records the last result in the history and copies it out; once after
    // every ProcessFix.
    void GetResult(MatchResult* out);

    const MatchResultEx& Result() const { return m_result; }
    CMatchHistory& History() { return *m_history; }
    CMatchFrame& Frame() { return *m_frame; }
    CCandidateSelector& Selector() { return *m_selector; }
    // The code of the last search (0 when none ran).
    int LastSearchCode() const { return m_searchCode; }

private:
    std::unique_ptr<CMatchFrame> m_frame;
    std::unique_ptr<CMatchHistory> m_history;
    std::unique_ptr<CFixFilter> m_filter;
    std::unique_ptr<CCandidateSearch> m_search;
    std::unique_ptr<CCandidateSelector> m_selector;
    MatchResultEx m_result;
    std::vector<LinkCandidate> m_found;
    int m_searchCode;
};

// Creates the matcher into the holder with the caller's parameters, read
// over from "pconfig.ini" when it is complete.
void mapCreateMatcher(std::unique_ptr<CMapMatcher>* holder, MatchParams* params, const MatchResult& seed,
                      CJunctionTable* junctions, CLinkTable* links);
void mapMatchFix(CMapMatcher* matcher, MatchInput input);
void mapGetMatchResult(CMapMatcher* matcher, MatchResult* out);
