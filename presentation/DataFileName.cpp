/*
 * Writes the proposed recording file name from a local time with strftime.
 */
#include "presentation/DataFileName.h"

namespace corvane {

std::string DatedDataFileName(const std::tm& localTime) {
    char name[48];
    const std::size_t length = std::strftime(name, sizeof name, "corvane-%Y%m%d-%H%M%S.dat", &localTime);
    return std::string(name, length);
}

}  // namespace corvane
