#include "report/RecordingOfRun.h"

#include <limits>

namespace corvane {

const RecordingDescription* DescriptionOfRun(const RecordingSidecar& sidecar, const ReadingRun& run) {
    const std::vector<RecordingDescription>& all = sidecar.recordings;
    // The latest first: a description of bytes that a later one describes
    // again belongs to a file that was since replaced.
    for (std::size_t i = all.size(); i-- > 0;) {
        const RecordingDescription& d = all[i];
        std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
        if (d.end) {
            end = d.end->dataFileEnd;
        } else if (i + 1 < all.size()) {
            end = all[i + 1].dataFileStart;
        }
        if (d.dataFileStart <= run.firstByte && run.lastByte < end && d.timeStamps == run.stamped) return &d;
    }
    return nullptr;
}

}  // namespace corvane
