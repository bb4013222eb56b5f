/*
 * Decides which CA certificates a connection checks the broker against. A plain connection trusts
 * nothing and refuses a CA file. TLS uses a given file once it is checked, else the system bundle,
 * else the system folder.
 */
#include "automation/MqttTrust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {
namespace {

Result<MqttTrust> GivenCaFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || access(path.c_str(), R_OK) != 0) {
        // errno is saved at once because building the message may change it. ENOENT from stat or
        // access becomes NotFound, and any other error becomes OsError.
        const int error = errno;
        return Fail(error == ENOENT ? Failure::NotFound : Failure::OsError,
                    "The CA file " + path + " could not be read: " + std::strerror(error) + ".", error);
    }
    if (!S_ISREG(info.st_mode)) {
        return Fail(Failure::BadData, "The CA file " + path + " is not a regular file (PEM certificates).");
    }
    return MqttTrust{path, ""};
}

bool IsA(const char* path, mode_t kind) {
    struct stat info {};
    // Masking with S_IFMT compares the exact file type. stat follows symbolic links, so a link to
    // a regular bundle counts as a regular file.
    return stat(path, &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

}  // namespace

Result<MqttTrust> MqttTrustFor(const MqttTarget& target, const std::string& caFile) {
    if (!target.tls) {
        if (!caFile.empty()) {
            return Fail(Failure::CallerMistake, "A CA file is used only with TLS: the URL must begin with mqtts://.");
        }
        return MqttTrust{};
    }
    if (!caFile.empty()) return GivenCaFile(caFile);
    if (IsA(kSystemCaBundle, S_IFREG)) return MqttTrust{kSystemCaBundle, ""};
    if (IsA(kSystemCaFolder, S_IFDIR)) return MqttTrust{"", kSystemCaFolder};
    return Fail(Failure::NotFound, std::string("The system has no CA certificates (") + kSystemCaBundle +
                                       "); install ca-certificates or name a CA file.");
}

}  // namespace corvane
