#pragma once
// Writer of score-card files (".scc") with the golf program's own packing,
// and the faults a card can carry: broken CRCs or end mark, another first
// body byte, a cut or grown file, fields out of their ranges (with valid
// CRCs, so only the range check can catch them).

#include <cstdint>
#include <string>
#include <vector>

#include "golf/app/records/score_card_format.h"

struct ScoreCardDamage {
    bool headerCrc = false;
    bool bodyCrc = false;
    bool endMark = false;
    int bodyMark = -1;    // the first body byte, when 0-255
    int64_t length = -1;  // the file cut or padded with zeros to this length
    int blockIndex = -1;  // written as the block in play, when 0-255
    int courseIndex = -1; // written into block 3, when 0-255
    int lastHole = -1;    // written into block 3, when 0-255
};

// A round at club 7 on 2024-06-15 over two blocks, every stroke, putt and
// shot slot filled, the further shot fields set.
RoundRecord toolSampleRound();
std::vector<uint8_t> toolScoreCardBytes(const RoundRecord& record, const ScoreCardDamage& damage = {});
bool toolWriteScoreCard(const std::string& hostPath, const RoundRecord& record, const ScoreCardDamage& damage = {});
