// helpfile.h - the writer of ".qkh" help files (the layout is at the head of
// screen/help.cpp, whose viewer reads them): the build tool that makes the
// command help file "qkcmd.qkh" from its text source, and the tests' help
// files, are made through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One topic: its name (upper case, at most 40 characters), its text (lines
// ended by "\n", byte 255 starting a section), the related-topics list with
// its title and items {target name, text}, and the entry flags (0x0001 two
// columns, 0x0002 key wait). A target that no topic names gets an entry
// without text (so "*NAME" and "TOPIC,FILE" targets can be listed).
struct HelpTopicSource {
    std::string name;
    std::string text;
    std::string title;
    std::vector<std::pair<std::string, std::string>> related;
    uint16_t flags = 0;
};

namespace helpfile_detail {

inline void putInt32(std::string& out, size_t at, int32_t value)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

inline void appendInt32(std::string& out, int32_t value)
{
    out.append(4, '\0');
    putInt32(out, out.size() - 4, value);
}

}  // namespace helpfile_detail

// The bytes of a help file holding the topics, text drawn from leftColumn.
inline std::string writeHelpFile(std::vector<HelpTopicSource> topics, uint8_t leftColumn = 0)
{
    using namespace helpfile_detail;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < topics.size(); i++)
        byName[topics[i].name] = i;
    for (size_t i = 0; i < topics.size(); i++)
        for (const auto& item : topics[i].related)
            if (!byName.count(item.first)) {
                byName[item.first] = topics.size();
                HelpTopicSource target;
                target.name = item.first;
                topics.push_back(target);
            }
    // The directory in name order: names with one first character together.
    std::string out(396, '\0');
    out[8] = 1;
    out[9] = static_cast<char>(leftColumn);
    std::map<std::string, size_t> entryAt;
    for (const auto& named : byName) {
        const HelpTopicSource& topic = topics[named.second];
        const unsigned char first = topic.name.empty() ? 0 : static_cast<unsigned char>(topic.name[0]);
        if (first >= 32 && first <= 127) {
            size_t slot = 12 + 4 * (first - 32);
            if (out[slot] == 0 && out[slot + 1] == 0 && out[slot + 2] == 0 && out[slot + 3] == 0)
                putInt32(out, slot, static_cast<int32_t>(out.size()));
        }
        entryAt[topic.name] = out.size();
        out.append(16, '\0');
        out[entryAt[topic.name] + 14] = static_cast<char>(topic.name.size());
        out[entryAt[topic.name] + 15] = static_cast<char>(topic.title.size());
        out += topic.name;
        out += topic.title;
    }
    putInt32(out, 0, static_cast<int32_t>(out.size() + 4));
    out.append(4, '\0');
    // Texts, then related lists, each entry pointed at its own.
    for (const auto& named : byName) {
        const HelpTopicSource& topic = topics[named.second];
        const size_t entry = entryAt[topic.name];
        putInt32(out, entry, static_cast<int32_t>(out.size()));
        putInt32(out, entry + 4, static_cast<int32_t>(topic.text.size()));
        out[entry + 12] = static_cast<char>(topic.flags & 0xFF);
        out[entry + 13] = static_cast<char>(topic.flags >> 8);
        out += topic.text;
    }
    for (const auto& named : byName) {
        const HelpTopicSource& topic = topics[named.second];
        if (topic.related.empty())
            continue;
        putInt32(out, entryAt[topic.name] + 8, static_cast<int32_t>(out.size()));
        for (const auto& item : topic.related) {
            appendInt32(out, static_cast<int32_t>(entryAt[item.first]));
            out += static_cast<char>(item.second.size());
            out += item.second;
        }
        appendInt32(out, 0);
    }
    return out;
}
