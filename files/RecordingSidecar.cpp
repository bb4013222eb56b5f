/*
 * Converts a data file's sidecar between RecordingSidecar values and JSON text, and reads and
 * writes it on disk. DescriptionJson turns each recording into one entry of the "recordings" list.
 * Parse checks the top-level "format" and "recordings", then TakeDescription fills each
 * description through FieldReader objects that all share one fault string, so only the first
 * problem found is reported. ReadRecordingSidecar refuses non-regular or oversized files before
 * parsing. WriteRecordingSidecar hands the whole text to WriteWholeFile.
 */
#include "files/RecordingSidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "files/WholeFile.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// A sidecar is a few hundred bytes a recording; a file far beyond that is
// not one of ours.
constexpr std::size_t kLongestSidecar = 16 * 1024 * 1024;

// An absent value is still written, as JSON null, so the key is always present in the output.
Json OptionalNumber(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// ordered_json keeps keys in insertion order, so the output lists fields in the order assigned
// here.
Json DescriptionJson(const RecordingDescription& d) {
    Json json;
    json["start"] = d.start;
    json["program"] = {{"name", d.programName}, {"version", d.programVersion}};
    json["meter"] = {{"serialNumber", d.serialNumber}, {"head", d.head}, {"firmware", d.firmware}};
    json["wavelength"] = d.wavelength;
    json["unit"] = d.unit;
    json["mode"] = d.mode;
    json["contents"] = d.contents;
    json["sampling"] = {{"readingInterval", OptionalNumber(d.readingInterval)},
                        {"period", d.period},
                        {"periodUnit", d.periodUnit},
                        {"periods", d.periods ? Json(*d.periods) : Json(nullptr)}};
    json["timeStamps"] = d.timeStamps;
    json["dataFileStart"] = d.dataFileStart;
    // The end keys are written only for a finished recording; TakeDescription uses the presence of
    // "end" to decide whether to rebuild a RecordingEnd.
    if (d.end) {
        json["end"] = d.end->time;
        json["linesWritten"] = d.end->linesWritten;
        json["linesDropped"] = d.end->linesDropped;
        json["dataFileEnd"] = d.end->dataFileEnd;
    }
    return json;
}

// Takes the fields of one JSON object, noting the first that is missing or
// of the wrong kind; a missing optional field keeps what the target holds.
class FieldReader {
public:
    // Several readers share the same fault string; where prefixes each message, for example
    // "recording 2's meter".
    FieldReader(const Json& object, std::string where, std::string& fault)
        : object_(object), where_(std::move(where)), fault_(fault) {}

    // A missing field is a fault only when required; otherwise target keeps its default from
    // RecordingDescription.
    void Text(const char* name, std::string& target, bool required = false) {
        if (const Json* field = Field(name, required)) {
            if (field->is_string()) {
                target = field->get<std::string>();
            } else {
                Wrong(name, "a text");
            }
        }
    }
    void Number(const char* name, double& target) {
        if (const Json* field = Field(name, false)) {
            if (field->is_number()) {
                target = field->get<double>();
            } else {
                Wrong(name, "a number");
            }
        }
    }
    void OptionalNumber(const char* name, std::optional<double>& target) {
        // Null counts as absent and leaves target unset. Any other value goes through Number,
        // which does the kind check.
        if (const Json* field = Field(name, false); field != nullptr && !field->is_null()) {
            double value = 0;
            Number(name, value);
            target = value;
        }
    }
    void Integer(const char* name, int& target) {
        if (const Json* field = Field(name, false)) {
            if (field->is_number_integer()) {
                target = field->get<int>();
            } else {
                Wrong(name, "a whole number");
            }
        }
    }
    void OptionalInteger(const char* name, std::optional<int>& target) {
        if (const Json* field = Field(name, false); field != nullptr && !field->is_null()) {
            int value = 0;
            Integer(name, value);
            target = value;
        }
    }
    // nlohmann parses non-negative integers as unsigned, so -1 and 5.0 are both refused here as
    // "not a count".
    void Count(const char* name, std::uint64_t& target, bool required = false) {
        if (const Json* field = Field(name, required)) {
            if (field->is_number_unsigned()) {
                target = field->get<std::uint64_t>();
            } else {
                Wrong(name, "a count");
            }
        }
    }
    void Flag(const char* name, bool& target, bool required = false) {
        if (const Json* field = Field(name, required)) {
            if (field->is_boolean()) {
                target = field->get<bool>();
            } else {
                Wrong(name, "true or false");
            }
        }
    }
    // A nested object; an empty one when missing, a fault when it is something else.
    const Json& Object(const char* name) {
        // The empty object is static so the returned reference outlives the call. A FieldReader
        // over it finds nothing, so optional fields keep their defaults.
        static const Json kEmpty = Json::object();
        const Json* field = Field(name, false);
        if (field == nullptr) return kEmpty;
        if (!field->is_object()) {
            Wrong(name, "an object");
            return kEmpty;
        }
        return *field;
    }
    bool Has(const char* name) const { return object_.contains(name); }

private:
    const Json* Field(const char* name, bool required) {
        const auto found = object_.find(name);
        if (found == object_.end()) {
            if (required) Note(where_ + " has no \"" + name + "\"");
            return nullptr;
        }
        return &*found;
    }
    void Wrong(const char* name, const char* kind) { Note(where_ + "'s \"" + name + "\" is not " + kind); }
    // Only the first note is kept; later faults are dropped, so the reported reason is the
    // earliest one in reading order.
    void Note(std::string text) {
        if (fault_.empty()) fault_ = std::move(text);
    }

    const Json& object_;
    std::string where_;
    std::string& fault_;
};

// The order of these reads decides which fault is reported. The required fields are start, unit,
// timeStamps and dataFileStart.
RecordingDescription TakeDescription(const Json& json, const std::string& where, std::string& fault) {
    RecordingDescription d;
    FieldReader read(json, where, fault);
    read.Text("start", d.start, true);
    FieldReader program(read.Object("program"), where + "'s program", fault);
    program.Text("name", d.programName);
    program.Text("version", d.programVersion);
    FieldReader meter(read.Object("meter"), where + "'s meter", fault);
    meter.Text("serialNumber", d.serialNumber);
    meter.Text("head", d.head);
    meter.Number("firmware", d.firmware);
    read.Integer("wavelength", d.wavelength);
    read.Text("unit", d.unit, true);
    read.Text("mode", d.mode);
    read.Text("contents", d.contents);
    FieldReader sampling(read.Object("sampling"), where + "'s sampling", fault);
    sampling.OptionalNumber("readingInterval", d.readingInterval);
    sampling.Integer("period", d.period);
    sampling.Text("periodUnit", d.periodUnit);
    sampling.OptionalInteger("periods", d.periods);
    read.Flag("timeStamps", d.timeStamps, true);
    read.Count("dataFileStart", d.dataFileStart, true);
    if (read.Has("end")) {
        RecordingEnd end;
        // The "end" key is known to exist here, so Text only checks its kind. Counts that are
        // missing stay 0.
        read.Text("end", end.time);
        read.Count("linesWritten", end.linesWritten);
        read.Count("linesDropped", end.linesDropped);
        read.Count("dataFileEnd", end.dataFileEnd);
        d.end = end;
    }
    // The unit check runs only after a clean read, so it cannot hide an earlier fault. For
    // example, "mW" gives "recording 1's unit is neither W nor J".
    if (fault.empty() && d.unit != "W" && d.unit != "J") fault = where + "'s unit is neither W nor J";
    return d;
}

// What is wrong with text that should be a sidecar: a short reason.
struct NotASidecar {
    std::string why;
};

Error NoDescription(const std::string& what, const std::string& why) {
    return Fail(Failure::BadData, what + " is no recording description: " + why + ".");
}

std::optional<NotASidecar> Parse(std::string_view text, RecordingSidecar& sidecar) {
    // With exceptions off, malformed input yields a discarded value instead of throwing.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return NotASidecar{"not JSON"};
    if (!json.is_object()) return NotASidecar{"not a JSON object"};
    const auto format = json.find("format");
    // The format must be an integer equal to kFormat; 1.0 parses as a float and is refused.
    if (format == json.end() || !format->is_number_integer() || format->get<long long>() != RecordingSidecar::kFormat) {
        return NotASidecar{"its \"format\" is not " + std::to_string(RecordingSidecar::kFormat)};
    }
    const auto recordings = json.find("recordings");
    if (recordings == json.end() || !recordings->is_array()) return NotASidecar{"it has no \"recordings\" list"};
    std::string fault;
    // Reading stops after the first entry that records a fault. Entries already pushed are left in
    // sidecar, but a fault makes the whole parse fail.
    for (std::size_t i = 0; i < recordings->size() && fault.empty(); ++i) {
        const Json& entry = (*recordings)[i];
        const std::string where = "recording " + std::to_string(i + 1);
        if (!entry.is_object()) return NotASidecar{where + " is not an object"};
        sidecar.recordings.push_back(TakeDescription(entry, where, fault));
    }
    if (!fault.empty()) return NotASidecar{fault};
    return std::nullopt;
}

// errno is saved first, because building the message strings may change it.
Error OsFailure(const std::string& path, const char* what) {
    const int error = errno;
    return Fail(Failure::OsError, path + " could not be " + what + ": " + std::strerror(error) + ".", error);
}

}  // namespace

std::string RecordingSidecarPath(const std::string& dataFile) { return dataFile + ".json"; }

std::string RecordingSidecarJson(const RecordingSidecar& sidecar) {
    Json json;
    json["format"] = RecordingSidecar::kFormat;
    json["recordings"] = Json::array();
    for (const RecordingDescription& d : sidecar.recordings) json["recordings"].push_back(DescriptionJson(d));
    // Indent of 2 and no ASCII escaping. Invalid UTF-8 in any text is replaced with U+FFFD instead
    // of throwing, and a final newline ends the file.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Result<RecordingSidecar> ParseRecordingSidecar(std::string_view text) {
    RecordingSidecar sidecar;
    if (std::optional<NotASidecar> fault = Parse(text, sidecar)) return NoDescription("The text", fault->why);
    return sidecar;
}

Result<RecordingSidecar> ReadRecordingSidecar(const std::string& path) {
    // O_NONBLOCK: a FIFO put in the sidecar's place is not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A missing file or a missing directory in the path is NotFound; any other open failure is an
    // OsError.
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Fail(Failure::NotFound, path + " is not there.");
        return OsFailure(path, "opened");
    }
    std::string text;
    Status read = Success();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read = OsFailure(path, "read");
    } else if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kLongestSidecar) {
        read = NoDescription(path, "it is no regular file of a sidecar's size");
    } else {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is simply retried.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) read = OsFailure(path, "read");
            // A result of 0 is end of file; a negative result breaks here after its error was
            // recorded.
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            // The cap is checked again because the file can grow after fstat. With 16 KiB reads,
            // text can exceed kLongestSidecar by less than one buffer before being refused.
            if (text.size() > kLongestSidecar) {
                read = NoDescription(path, "it is longer than a sidecar");
                break;
            }
        }
    }
    ::close(fd);
    // The descriptor is closed on every path before returning, including the error paths.
    if (!read.ok()) return read.error();
    RecordingSidecar sidecar;
    if (std::optional<NotASidecar> fault = Parse(text, sidecar)) return NoDescription(path, fault->why);
    return sidecar;
}

Status WriteRecordingSidecar(const std::string& path, const RecordingSidecar& sidecar) {
    return WriteWholeFile(path, RecordingSidecarJson(sidecar));
}

std::string LocalIsoTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // localtime_r fills the caller's tm instead of shared static storage.
    localtime_r(&seconds, &local);
    char text[40];
    // strftime returns 0 when the text does not fit. iso is then empty, and the size check below
    // skips the insertion.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso(text, length);
    // strftime's "+0100" as ISO 8601's extended form "+01:00".
    if (iso.size() >= 5) iso.insert(iso.size() - 2, 1, ':');
    return iso;
}

}  // namespace corvane
