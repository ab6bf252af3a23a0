/*
 * Holds INI text as sections of lines that keep their bytes as read, and edits it one line at a
 * time. Section 0 holds the lines before the first header. Each section maps folded key names to
 * the first line of that name, and sectionIndex_ maps folded section names to the first section of
 * that name; later duplicates are chained through nextSame so that a removal can promote the next
 * one. Edits rewrite, insert or tombstone lines and return an IniUndo holding raw positions, so
 * only the latest edit can be taken back. Text() joins the kept lines again.
 */
#include "support/ini_document.h"

#include <utility>

namespace vu {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::int32_t Index(std::size_t index) { return static_cast<std::int32_t>(index); }

}  // namespace

IniDocument::IniDocument(std::string_view text, const AnsiCharset& charset) : charset_(charset) {
    // A leading UTF-8 byte order mark is set aside in prefix_, so it is neither parsed into the
    // first line nor lost when the text is written back.
    if (text.starts_with(kUtf8ByteOrderMark)) {
        prefix_ = kUtf8ByteOrderMark;
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    // Section 0 has no header and is indexed under the name "", so FindSection("") finds the lines
    // before the first header.
    sections_.emplace_back();
    sectionIndex_.emplace("", 0);
    // These hold the last section of each folded name, and within the current section the last key
    // of each name, so a duplicate joins the end of its chain in one step. Seeding "" with 0 makes
    // a "[]" header join section 0's chain instead of the index.
    std::unordered_map<std::string, std::uint32_t> sectionTails{{"", 0}};
    std::unordered_map<std::string, std::uint32_t> keyTails;

    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t end = text.find_first_of("\r\n", offset);
        std::size_t next = 0;
        if (end == std::string_view::npos) {
            end = next = text.size();
        } else {
            // CR LF counts as one line end, and so does a lone CR or LF. For example, "a\r\nb\rc"
            // gives "a" with end length 2, "b" with 1, and "c" with 0 as the text's last line.
            next = end + (text.compare(end, 2, kLineEnd) == 0 ? 2 : 1);
        }
        Line line;
        line.text = text.substr(offset, next - offset);
        line.endLength = static_cast<std::uint8_t>(next - end);
        line.parts = ParseIniLine(line.Content(), charset_);
        ++lineCount_;
        offset = next;

        if (line.parts.kind != IniLineKind::Section) {
            AddLine(sections_.back(), std::move(line), keyTails);
            continue;
        }
        // Key chains belong to a single section, so each new header starts them afresh.
        keyTails.clear();
        std::string folded = charset_.FoldCase(line.parts.Name(line.Content()));
        const auto index = static_cast<std::uint32_t>(sections_.size());
        sections_.emplace_back().header = std::move(line);
        // With [A] at index 1 and [a] at index 3, the index keeps a -> 1 and section 1 gets
        // nextSame 3.
        const auto [tail, isFirst] = sectionTails.try_emplace(folded, index);
        if (isFirst) {
            sectionIndex_.emplace(std::move(folded), index);
        } else {
            sections_[tail->second].nextSame = Index(index);
            tail->second = index;
        }
    }
}

void IniDocument::AddLine(Section& section, Line line,
                          std::unordered_map<std::string, std::uint32_t>& keyTails) const {
    const auto index = static_cast<std::uint32_t>(section.lines.size());
    if (line.parts.kind == IniLineKind::Blank) {
        // Blank lines are counted rather than indexed, so SetValue can place a new key before the
        // section's closing run of blanks.
        ++section.trailingBlanks;
    } else {
        section.trailingBlanks = 0;
        // Every other line is indexed by name, comments and lines without '=' included; lookups
        // filter them out later.
        std::string folded = charset_.FoldCase(line.parts.Name(line.Content()));
        const auto [tail, isFirst] = keyTails.try_emplace(folded, index);
        if (isFirst) {
            section.keys.emplace(std::move(folded), index);
        } else {
            section.lines[tail->second].nextSame = Index(index);
            tail->second = index;
        }
    }
    section.lines.push_back(std::move(line));
}

std::optional<std::uint32_t> IniDocument::FindSection(std::string_view requestedName) const {
    const auto found = sectionIndex_.find(charset_.FoldCase(RequestedName(requestedName)));
    if (found == sectionIndex_.end()) return std::nullopt;
    return found->second;
}

const IniDocument::Line* IniDocument::FindKey(const Section& section, std::string_view requestedName) const {
    const auto found = section.keys.find(charset_.FoldCase(RequestedName(requestedName)));
    return found == section.keys.end() ? nullptr : &section.lines[found->second];
}

std::optional<std::string_view> IniDocument::FindValue(std::string_view section, std::string_view key) const {
    const auto sectionIndex = FindSection(section);
    if (!sectionIndex) return std::nullopt;
    const Line* line = FindKey(sections_[*sectionIndex], key);
    // A key line without '=' is found, but it has no value to give.
    if (line == nullptr || !line->parts.hasValue) return std::nullopt;
    return line->parts.Value(line->Content());
}

void IniDocument::ListKeyNames(std::string_view section, KeyNameBlock& block) const {
    // Unlike a value read, a listing takes the section name as given: with white space around it
    // the name matches no section (section names are stored trimmed).
    const std::string_view name = UpToNul(section);
    if (name != TrimIniSpace(name)) return;
    const auto sectionIndex = FindSection(name);
    if (!sectionIndex) return;
    for (const Line& line : sections_[*sectionIndex].lines) {
        const std::string_view content = line.Content();
        // Tombstones, comments and lines without '=' are left out, while repeated key names are
        // each listed.
        if (line.removed || line.parts.kind != IniLineKind::Key || !line.parts.hasValue ||
            line.parts.IsComment(content))
            continue;
        // Listing stops at the first name the block refuses.
        if (!block.Add(line.parts.Name(content))) return;
    }
}

void IniDocument::ListSectionNames(SectionNameBlock& block) const {
    // Starts at 1 to pass over the nameless leading section; headers with an empty name are
    // skipped below.
    for (std::size_t index = 1; index < sections_.size(); ++index) {
        const Section& section = sections_[index];
        if (section.removed) continue;
        const std::string_view name = section.header->parts.Name(section.header->Content());
        if (!name.empty() && !block.Add(name)) return;
    }
}

IniDocument::Line IniDocument::MakeLine(std::string content) const {
    Line line;
    // The parts are parsed before the line end is appended, so their offsets fit Content().
    line.parts = ParseIniLine(content, charset_);
    line.text = std::move(content);
    line.text += kLineEnd;
    line.endLength = static_cast<std::uint8_t>(kLineEnd.size());
    return line;
}

bool IniDocument::ReadsBackAs(std::string_view line, IniLineKind kind, std::string_view foldedName) const {
    // Parses the line as a later read would. With key "a=b" and value "c", the line "a=b=c" reads
    // back as key "a", which does not match, so the write is refused.
    const IniLineParts parts = ParseIniLine(line, charset_);
    return parts.kind == kind && charset_.FoldCase(parts.Name(line)) == foldedName;
}

std::optional<IniUndo> IniDocument::SetValue(std::string_view section, std::string_view key,
                                             std::string_view value) {
    const std::string_view sectionName = RequestedName(section);
    const std::string_view keyName = RequestedName(key);
    value = UpToNul(value);
    if (HasLineBreak(sectionName) || HasLineBreak(keyName) || HasLineBreak(value)) return std::nullopt;
    std::string foldedKey = charset_.FoldCase(keyName);
    std::string keyLine = std::string(keyName) + '=' + std::string(value);
    if (!ReadsBackAs(keyLine, IniLineKind::Key, foldedKey)) return std::nullopt;

    IniUndo undo;
    const auto sectionIndex = FindSection(sectionName);
    // A missing section is appended with its header and the one key line. It needs no chain link,
    // since no section of that name is in the index.
    if (!sectionIndex) {
        std::string foldedSection = charset_.FoldCase(sectionName);
        std::string header(1, '[');
        header.append(sectionName).push_back(']');
        if (!ReadsBackAs(header, IniLineKind::Section, foldedSection)) return std::nullopt;
        Section& added = sections_.emplace_back();
        added.header = MakeLine(std::move(header));
        added.lines.push_back(MakeLine(std::move(keyLine)));
        added.keys.emplace(std::move(foldedKey), 0);
        lineCount_ += 2;
        undo.kind_ = IniUndo::Kind::AddedSection;
        undo.section_ = static_cast<std::uint32_t>(sections_.size() - 1);
        // The index gets a copy of the folded name before that name moves into the undo record.
        sectionIndex_.emplace(foldedSection, undo.section_);
        undo.foldedName_ = std::move(foldedSection);
        return undo;
    }

    Section& target = sections_[*sectionIndex];
    undo.section_ = *sectionIndex;
    const auto found = target.keys.find(foldedKey);
    if (found != target.keys.end()) {
        Line& line = target.lines[found->second];
        // The key keeps its name as the file spells it; only the value changes.
        std::string content = std::string(line.parts.RawName(line.Content())) + '=' + std::string(value);
        if (!ReadsBackAs(content, IniLineKind::Key, foldedKey)) return std::nullopt;
        // The old line end is kept, including no end at all when this is the file's unterminated
        // last line.
        const std::string lineEnd = line.text.substr(line.text.size() - line.endLength);
        undo.kind_ = IniUndo::Kind::ReplacedLine;
        undo.line_ = found->second;
        undo.oldText_ = std::exchange(line.text, content + lineEnd);
        undo.oldParts_ = std::exchange(line.parts, ParseIniLine(content, charset_));
        return undo;
    }

    // Inserts before the trailing blanks: with lines k1, k2, blank, blank, the new key goes to
    // position 2. Only blank lines shift, and none of them is indexed, so stored line indices stay
    // valid.
    const auto position = static_cast<std::uint32_t>(target.lines.size() - target.trailingBlanks);
    target.lines.insert(target.lines.begin() + position, MakeLine(std::move(keyLine)));
    target.keys.emplace(foldedKey, position);
    ++lineCount_;
    undo.kind_ = IniUndo::Kind::AddedLine;
    undo.line_ = position;
    undo.foldedName_ = std::move(foldedKey);
    return undo;
}

IniUndo IniDocument::RemoveKey(std::string_view section, std::string_view key) {
    IniUndo undo;
    const auto sectionIndex = FindSection(section);
    if (!sectionIndex) return undo;
    Section& target = sections_[*sectionIndex];
    std::string folded = charset_.FoldCase(RequestedName(key));
    const auto found = target.keys.find(folded);
    if (found == target.keys.end()) return undo;
    Line& line = target.lines[found->second];
    // The line stays as a tombstone, so no index in the section shifts.
    line.removed = true;
    undo.kind_ = IniUndo::Kind::RemovedLine;
    undo.section_ = *sectionIndex;
    undo.line_ = found->second;
    // The next key of the same name, if there is one, becomes the line that reads find.
    if (line.nextSame >= 0) {
        found->second = static_cast<std::uint32_t>(line.nextSame);
    } else {
        target.keys.erase(found);
    }
    undo.foldedName_ = std::move(folded);
    ++removedLines_;
    return undo;
}

IniUndo IniDocument::RemoveSection(std::string_view section) {
    IniUndo undo;
    std::string folded = charset_.FoldCase(RequestedName(section));
    // An empty name would reach the nameless sections, which are never removed.
    if (folded.empty()) return undo;
    const auto found = sectionIndex_.find(folded);
    if (found == sectionIndex_.end()) return undo;
    Section& target = sections_[found->second];
    target.removed = true;
    undo.kind_ = IniUndo::Kind::RemovedSection;
    undo.section_ = found->second;
    if (target.nextSame >= 0) {
        found->second = static_cast<std::uint32_t>(target.nextSame);
    } else {
        sectionIndex_.erase(found);
    }
    undo.foldedName_ = std::move(folded);
    // Counts the header and every line the section holds.
    removedLines_ += 1 + target.lines.size();
    return undo;
}

// Each kind is undone from positions recorded at edit time. AddedSection relies on the added
// section still being last, and AddedLine on its line still sitting at the recorded position.
void IniDocument::Undo(IniUndo&& undo) {
    switch (undo.kind_) {
        case IniUndo::Kind::None:
            break;
        case IniUndo::Kind::ReplacedLine: {
            Line& line = sections_[undo.section_].lines[undo.line_];
            line.text = std::move(undo.oldText_);
            line.parts = undo.oldParts_;
            break;
        }
        case IniUndo::Kind::AddedLine: {
            Section& section = sections_[undo.section_];
            section.lines.erase(section.lines.begin() + undo.line_);
            section.keys.erase(undo.foldedName_);
            --lineCount_;
            break;
        }
        case IniUndo::Kind::AddedSection:
            sections_.pop_back();
            sectionIndex_.erase(undo.foldedName_);
            lineCount_ -= 2;
            break;
        case IniUndo::Kind::RemovedLine: {
            Section& section = sections_[undo.section_];
            section.lines[undo.line_].removed = false;
            // Restores the line as the first of its name, the entry that the removal had moved on
            // or erased.
            section.keys[undo.foldedName_] = undo.line_;
            --removedLines_;
            break;
        }
        case IniUndo::Kind::RemovedSection: {
            Section& section = sections_[undo.section_];
            section.removed = false;
            sectionIndex_[undo.foldedName_] = undo.section_;
            removedLines_ -= 1 + section.lines.size();
            break;
        }
    }
    // Clearing the kind makes any further Undo of the same record do nothing.
    undo.kind_ = IniUndo::Kind::None;
}

std::string IniDocument::Text() const {
    std::string text = prefix_;
    bool lineOpen = false;  // the last line written has no line end (it was the file's last)
    const auto put = [&](const Line& line) {
        // A line that had no end, such as the file's old last line now followed by added lines,
        // gets CR LF before the next line is written.
        if (lineOpen) text += kLineEnd;
        text += line.text;
        lineOpen = line.endLength == 0;
    };
    for (const Section& section : sections_) {
        if (section.removed) continue;
        if (section.header) put(*section.header);
        for (const Line& line : section.lines) {
            if (!line.removed) put(line);
        }
    }
    // An edit can bring a line that starts with the bytes of a byte order mark to the start of a
    // file that has none; a blank line before it keeps the file read again from taking them for
    // its mark.
    if (prefix_.empty() && text.starts_with(kUtf8ByteOrderMark)) text.insert(0, kLineEnd);
    return text;
}

}  // namespace vu
