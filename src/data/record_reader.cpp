/*
 * Supplies the helpers behind the record-reading templates: reporting problems, comparing values
 * and building message text. Record writes what it converted back to JSON and hands both forms to
 * SameValue. A mismatch on the whole record makes it retry field by field; a mismatch on one field
 * is reported and leaves the default.
 */
#include "data/record_reader.h"

#include <spdlog/spdlog.h>

namespace game {

void RecordReader::Problem(const std::string& where, const std::string& what) {
    std::string line = where.empty() ? what : where + ": " + what;
    spdlog::error("{}: {}", resource_, line);
    problems_.push_back(resource_ + ": " + std::move(line));
}

std::string RecordReader::CleanMessage(const std::string& what) {
    return engine::CleanJsonMessage(what);
}

bool RecordReader::SameValue(const engine::Json& given, const engine::Json& read) {
    if (given.is_number() && read.is_number()) {
        // One float side is enough: 2.5 read into an int comes back as 2 and differs, while 3.0
        // comes back as 3 and passes.
        if (given.is_number_float() || read.is_number_float())
            return given.get<float>() == read.get<float>();
        return given == read;  // integers, signed or unsigned, by value
    }
    if (given.is_array() && read.is_array()) {
        if (given.size() != read.size()) return false;
        for (size_t i = 0; i < given.size(); ++i)
            if (!SameValue(given[i], read[i])) return false;
        return true;
    }
    if (given.is_object() && read.is_object()) {
        // Unknown keys in `given` were ignored on reading; compare the fields the record has.
        for (auto it = read.begin(); it != read.end(); ++it) {
            auto g = given.find(it.key());
            if (g != given.end() && !SameValue(*g, it.value())) return false;
        }
        return true;
    }
    return given == read;
}

std::string RecordReader::Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string RecordReader::Shown(const engine::Json& value) {
    constexpr size_t kLongest = 200;
    std::string text = value.dump();
    if (text.size() > kLongest) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut backs up to the
        // character's first byte and never splits it.
        size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        text += "...";
    }
    return text;
}

}  // namespace game
