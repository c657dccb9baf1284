// makehelp.cpp - the build tool that makes a ".qkh" help file from its text
// source: "makehelp SOURCE OUTPUT".
//
// The source, one directive a line ("!" starts a comment line):
//   .COLUMN n           the column topic text is drawn from (first line only)
//   .TOPIC NAME         starts a topic; the lines up to the next directive
//                       are its text
//   .TITLE text         the title of the topic's related-topics list
//   .RELATED NAME text  an item of that list: the target topic and its text
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen/helpfile.h"

namespace {

bool startsWith(const std::string& line, const char* word)
{
    return line.compare(0, std::char_traits<char>::length(word), word) == 0;
}

std::string restAfter(const std::string& line, size_t at)
{
    size_t start = line.find_first_not_of(' ', at);
    return start == std::string::npos ? std::string() : line.substr(start);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: makehelp SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::cerr << "makehelp: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<HelpTopicSource> topics;
    int column = 0;
    std::string line;
    int number = 0;
    while (std::getline(source, line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (startsWith(line, "!"))
            continue;
        if (startsWith(line, ".COLUMN ")) {
            column = std::atoi(line.c_str() + 8);
        } else if (startsWith(line, ".TOPIC ")) {
            topics.emplace_back();
            topics.back().name = restAfter(line, 7);
        } else if (topics.empty()) {
            if (!line.empty()) {
                std::cerr << argv[1] << ":" << number << ": text before the first topic\n";
                return 1;
            }
        } else if (startsWith(line, ".TITLE ")) {
            topics.back().title = restAfter(line, 7);
        } else if (startsWith(line, ".RELATED ")) {
            std::string rest = restAfter(line, 9);
            size_t blank = rest.find(' ');
            topics.back().related.emplace_back(rest.substr(0, blank),
                                               blank == std::string::npos ? std::string() : restAfter(rest, blank));
        } else {
            if (line.size() > 83) {
                std::cerr << argv[1] << ":" << number << ": a line longer than 83 characters\n";
                return 1;
            }
            topics.back().text += line + "\n";
        }
    }
    std::set<std::string> names;
    for (const HelpTopicSource& topic : topics) {
        if (topic.name.empty() || topic.name.size() > 40 || topic.title.size() > 59) {
            std::cerr << argv[1] << ": topic \"" << topic.name << "\": name or title too long\n";
            return 1;
        }
        // The viewer finds the first entry of a name: a second one could
        // never be shown.
        if (!names.insert(topic.name).second) {
            std::cerr << argv[1] << ": topic \"" << topic.name << "\" named twice\n";
            return 1;
        }
    }
    // Every related topic is one of the file's, so that no menu item leads
    // nowhere.
    for (const HelpTopicSource& topic : topics)
        for (const auto& item : topic.related)
            if (item.first.empty() ||
                (!names.count(item.first) && item.first.find(',') == std::string::npos && item.first[0] != '*')) {
                std::cerr << argv[1] << ": topic \"" << topic.name << "\": related topic \"" << item.first
                          << "\" is not in the file\n";
                return 1;
            }
    // An item's text has one byte for its length: a longer one would end
    // the menu in the middle of its text.
    for (const HelpTopicSource& topic : topics)
        for (const auto& item : topic.related)
            if (item.second.size() > 255) {
                std::cerr << argv[1] << ": topic \"" << topic.name << "\": the text of related topic \"" << item.first
                          << "\" is longer than 255 characters\n";
                return 1;
            }
    const std::string bytes = writeHelpFile(topics, static_cast<uint8_t>(column));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
