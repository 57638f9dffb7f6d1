// SPDX-License-Identifier: MIT
// The rankings as JSON, the one writer of the format: a web site shows what
// the bulletin lists without having to read a bulletin. Names and the title
// are code page 437 bytes and become UTF-8; whatever they hold, every string
// is escaped so that the file stays JSON, and control bytes reach it as "?",
// as they reach the bulletins.

#include "bulletin/rankings_json.hpp"

#include <array>

#include "core/control_bytes.hpp"
#include "core/cp437.hpp"

namespace brennik {

namespace {

// Each category's name in the file and the name of its count, in the order
// of the categories.
struct CategoryJson {
    std::string_view key;
    std::string_view count;
};
// By Category.
constexpr std::array<CategoryJson, 3> kCategoryJson = {
    {{"callers", "calls"}, {"downloaders", "kilobytes"}, {"uploaders", "kilobytes"}}};

// Code page 437 text as a JSON string, its control bytes shown as "?".
std::string jsonString(std::string_view cp437Text) {
    std::string out = "\"";
    for (char c : cp437Text) {
        std::uint8_t byte = withoutControl(static_cast<std::uint8_t>(c));
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            out += cp437::glyph(byte);
        }
    }
    return out + "\"";
}

// An index record's name without the blanks that pad it.
std::string_view trimmedName(std::string_view name) {
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

void addRanking(std::string& out, const CategoryJson& facts, const IndexFile& index, unsigned listLength) {
    out += "  \"" + std::string(facts.key) + "\": [";
    RankedReader reader = readRanked(index, listLength);
    bool listed = false;
    while (std::optional<RankedUser> user = nextRanked(reader)) {
        out += listed ? ",\n" : "\n";
        listed = true;
        out += "    {\"rank\": " + std::to_string(user->rank) + ", \"name\": " + jsonString(user->name) + ", \"" +
               std::string(facts.count) + "\": " + std::to_string(user->count) + "}";
    }
    out += listed ? "\n  ]" : "]";
}

}  // namespace

unsigned nextRank(RankCounter& counter, std::optional<std::uint64_t> count) {
    ++counter.listed;
    if (counter.listed == 1 || !count || !counter.last || *count != *counter.last) counter.rank = counter.listed;
    counter.last = count;
    return counter.rank;
}

RankedReader readRanked(const IndexFile& index, unsigned listLength) {
    return RankedReader{openIndexReader(index), {}, listLength};
}

std::optional<RankedUser> nextRanked(RankedReader& reader) {
    if (reader.left == 0) return std::nullopt;
    std::optional<IndexRecord> record = nextIndexRecord(reader.index);
    if (!record) return std::nullopt;
    --reader.left;
    return RankedUser{nextRank(reader.ranks, record->count), record->count, std::string(trimmedName(record->name))};
}

std::string rankingsJson(const RankingsHeading& heading, const IndexFiles& indexFiles) {
    std::string out = "{\n";
    out += "  \"title\": " + jsonString(heading.title) + ",\n";
    out += "  \"time\": " + jsonString(heading.time) + ",\n";
    out += "  \"period\": " + jsonString(periodText(heading.period)) + ",\n";
    out += "  \"from\": " + (heading.from ? jsonString(isoDate(*heading.from)) : std::string("null")) + ",\n";
    out += "  \"to\": " + (heading.to ? jsonString(isoDate(*heading.to)) : std::string("null")) + ",\n";
    // The index files stand in the order of their categories.
    for (const IndexFile& index : indexFiles) {
        addRanking(out, kCategoryJson[static_cast<std::size_t>(index.category)], index, heading.listLength);
        out += &index == &indexFiles.back() ? "\n" : ",\n";
    }
    return out + "}\n";
}

bool writeRankingsJson(const RankingsHeading& heading, const IndexFiles& indexFiles, RunFile& out) {
    if (!startOutput(out)) return false;
    putBytes(out, rankingsJson(heading, indexFiles));
    return finishOutput(out);
}

}  // namespace brennik
