#pragma once

namespace corvane {

// What a recording writes to its data file: raw values ("Start Saving Raw
// Data"), statistics blocks ("Start Saving Stat"), or both in one file.
enum class RecordingKind { Raw, Statistics, Both };

}  // namespace corvane
