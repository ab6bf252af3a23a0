// INI documents read from any bytes, then edited. Beyond "no crash": a document's text reads
// back to the same text, what an edited document answers is what its written text answers once
// read again, and taking an edit back restores the text byte for byte.
//
// Input layout (FuzzedDataProvider): from the front, up to four edits' section, key and value
// strings, then the document; from the back, the code page and each edit's kind.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "support/ini_document.h"

namespace {

using vu::fuzz::Require;

enum class EditKind { Set, RemoveKey, RemoveSection };

struct Edit {
    EditKind kind;
    bool undo;
    std::string section;
    std::string key;
    std::string value;
};

std::vector<std::string> SectionNames(const vu::IniDocument& document, std::size_t room) {
    vu::SectionNameBlock block(room);
    document.ListSectionNames(block);
    return vu::NamesInBlock(std::move(block).Finish());
}

std::vector<std::string> KeyNames(const vu::IniDocument& document, std::string_view section, std::size_t room) {
    vu::KeyNameBlock block(room);
    document.ListKeyNames(section, block);
    return vu::NamesInBlock(std::move(block).Finish());
}

// The document answers every read as its own text does when read again.
void CheckAnswersAsItsText(const vu::IniDocument& document, const vu::AnsiCharset& charset, const Edit& edit) {
    const std::string text = document.Text();
    const vu::IniDocument reread(text, charset);
    Require(reread.Text() == text, "a document's text reads back to the same text");

    const std::size_t room = text.size() * 2 + 16;  // every listing fits uncut
    std::vector<std::string> sections = SectionNames(document, room);
    Require(sections == SectionNames(reread, room), "the section names are those of the text read again");
    sections.resize(std::min<std::size_t>(sections.size(), 32));
    sections.push_back("");
    sections.push_back(edit.section);
    for (const std::string& section : sections) {
        std::vector<std::string> keys = KeyNames(document, section, room);
        Require(keys == KeyNames(reread, section, room), "a section's key names are those of the text read again");
        keys.resize(std::min<std::size_t>(keys.size(), 32));
        keys.push_back(edit.key);
        for (const std::string& key : keys) {
            Require(document.FindValue(section, key) == reread.FindValue(section, key),
                    "a value read is that of the text read again");
        }
    }
}

void ApplyEdit(vu::IniDocument& document, const vu::AnsiCharset& charset, const Edit& edit) {
    const std::string before = document.Text();
    vu::IniUndo undo;
    switch (edit.kind) {
        case EditKind::Set: {
            auto set = document.SetValue(edit.section, edit.key, edit.value);
            if (!set) {
                Require(document.Text() == before, "a refused value changes nothing");
                return;
            }
            const auto found = document.FindValue(edit.section, edit.key);
            Require(found && *found == vu::TrimIniSpace(vu::UpToNul(edit.value)), "a value set reads back");
            undo = std::move(*set);
            break;
        }
        case EditKind::RemoveKey:
            undo = document.RemoveKey(edit.section, edit.key);
            Require(undo.Changed() || document.Text() == before, "a removal that found nothing changes nothing");
            break;
        case EditKind::RemoveSection:
            undo = document.RemoveSection(edit.section);
            Require(undo.Changed() || document.Text() == before, "a removal that found nothing changes nothing");
            break;
    }
    CheckAnswersAsItsText(document, charset, edit);
    if (edit.undo) {
        document.Undo(std::move(undo));
        Require(document.Text() == before, "taking an edit back restores the text");
        CheckAnswersAsItsText(document, charset, edit);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const vu::AnsiCharset charset(input.ConsumeBool() ? 936 : 1252);
    std::vector<Edit> edits(input.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (Edit& edit : edits) {
        edit.kind = static_cast<EditKind>(input.ConsumeIntegralInRange<int>(0, 2));
        edit.undo = input.ConsumeBool();
        edit.section = input.ConsumeRandomLengthString(64);
        edit.key = input.ConsumeRandomLengthString(64);
        edit.value = input.ConsumeRandomLengthString(256);
    }
    const std::string text = input.ConsumeRemainingBytesAsString();

    vu::IniDocument document(text, charset);
    Require(document.Text() == text, "a document read from bytes writes back the same bytes");
    CheckAnswersAsItsText(document, charset, Edit{});
    for (const Edit& edit : edits) ApplyEdit(document, charset, edit);
    return 0;
}
