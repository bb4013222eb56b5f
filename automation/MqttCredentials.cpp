#include "automation/MqttCredentials.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

Result<std::string> FirstLineOf(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return Fail(Failure::BadData, "The MQTT password file " + path + " is a folder.");
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int error = errno;
        return Fail(error == ENOENT ? Failure::NotFound : Failure::OsError,
                    "The MQTT password file " + path + " could not be read: " + std::strerror(error) + ".", error);
    }
    std::string line;
    std::getline(file, line);
    if (file.bad()) {
        const int error = errno;
        return Fail(Failure::OsError,
                    "The MQTT password file " + path + " could not be read: " + std::strerror(error) + ".", error);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty())
        return Fail(Failure::BadData, "The MQTT password file " + path + " has no password on its first line.");
    return line;
}

}  // namespace

std::optional<std::string> MqttPasswordFromEnvironment() {
    const char* value = std::getenv(kMqttPasswordVariable);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Result<MqttCredentials> MqttCredentialsFor(const std::string& user, const std::string& passwordFile,
                                           const std::optional<std::string>& environmentPassword) {
    if (user.empty()) {
        if (!passwordFile.empty()) return Fail(Failure::CallerMistake, "--mqtt-password-file needs --mqtt-user.");
        return MqttCredentials{};
    }
    if (passwordFile.empty()) return MqttCredentials{user, environmentPassword.value_or("")};
    Result<std::string> password = FirstLineOf(passwordFile);
    if (!password.ok()) return password.error();
    return MqttCredentials{user, std::move(password).value()};
}

}  // namespace corvane
