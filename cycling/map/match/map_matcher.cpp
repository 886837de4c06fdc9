/*
 * Takes one fix at a time through the stages of matching and keeps the outcome in m_result.
 * ProcessFix lets the filter judge the fix; only its search code leads on to the candidate search
 * and the selection, while the other codes are answered from the filter or leave m_result as it
 * is. GetResult then records the outcome in the history the stages share.
 */
#include "cycling/map/match/map_matcher.h"

CMapMatcher::CMapMatcher() : m_result{}, m_searchCode(0) {}

void CMapMatcher::Init(const MatchParams* params, const MatchResult& seed, CJunctionTable* junctions,
                       CLinkTable* links) {
    // The stages are given plain pointers to the frame and the history, so both are built before
    // them.
    m_frame = std::make_unique<CMatchFrame>(params->PDB_LEVEL);
    m_history = std::make_unique<CMatchHistory>();
    m_history->Init(seed);
    m_filter = std::make_unique<CFixFilter>();
    m_filter->Init(m_frame.get(), m_history.get(), params, junctions, links);
    m_search = std::make_unique<CCandidateSearch>();
    m_search->Init(m_frame.get(), m_history.get(), params, junctions, links);
    m_selector = std::make_unique<CCandidateSelector>();
    m_selector->Init(m_frame.get(), m_history.get(), params);
    m_result = m_history->GetLast();
}

void CMapMatcher::ProcessFix(const MatchInput& input) {
    FixState state{};
    const int code = m_filter->Filter(input, &state);
    switch (code) {
        case MAP_MATCH_KEEP:
            m_result = m_filter->Held();
            return;
        case MAP_FILTER_HOLD:
            m_result = m_filter->Held();
            m_result.status = MAP_MATCH_HOLD;
            return;
        case MAP_MATCH_IDLE:
            return;
        case MAP_FILTER_ESTIMATE: {
            MatchResult estimate;
            // For the first fixes after a gap there may be no estimate to fetch; the previous
            // position then stands and is only marked as estimated.
            if (m_filter->Estimate(&estimate)) {
                const double sinceMatch = m_result.sinceMatch;
                static_cast<MatchResult&>(m_result) = estimate;
                m_result.sinceMatch = sinceMatch;
            }
            m_result.status = MAP_MATCH_ESTIMATED;
            m_result.moved = 0;
            return;
        }
        case MAP_FILTER_SEARCH:
            break;
        default:
            return;
    }
    m_searchCode = m_search->Search(state, &m_found);
    if (m_searchCode == MAP_SEARCH_NONE) {
        m_result.status = MAP_MATCH_NO_ROAD;
        m_result.x = state.x;
        m_result.y = state.y;
        m_result.heading = state.heading;
        m_result.time = state.time;
        m_result.moved = state.moved;
        return;
    }
    m_result = m_selector->Select(state, std::move(m_found), m_searchCode);
}

void CMapMatcher::GetResult(MatchResult* out) {
    // An estimate is recorded like a match and so restarts the distance since the match. On the
    // other path a second call for the same fix would add its move again, 12 metres counting as
    // 24.
    if (m_result.status == MAP_MATCH_ESTIMATED || m_result.status == MAP_MATCH_OK)
        m_history->PushMatched(m_result);
    else
        m_history->PushLast(m_result);
    mapCopyMatchResult(out, m_result);
}

void mapCreateMatcher(std::unique_ptr<CMapMatcher>* holder, MatchParams* params, const MatchResult& seed,
                      CJunctionTable* junctions, CLinkTable* links) {
    holder->reset();
    auto matcher = std::make_unique<CMapMatcher>();
    // The reader leaves the record as it was when the file is not whole.
    mapReadMatchParams(params);
    // The frame takes its level from params, so the reading has to come first.
    matcher->Init(params, seed, junctions, links);
    *holder = std::move(matcher);
}

void mapMatchFix(CMapMatcher* matcher, MatchInput input) { matcher->ProcessFix(input); }

void mapGetMatchResult(CMapMatcher* matcher, MatchResult* out) { matcher->GetResult(out); }
