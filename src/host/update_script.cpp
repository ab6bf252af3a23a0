/*
 * Builds the swap script text for cmd or sh from an UpdateScriptPlan, and refuses a plan whose
 * texts could escape their quoting. Both builders first check every path that PlanPaths gathers,
 * together with the restart command. They then emit a guard for each scheduled pending file, a
 * replacement block for the host before the module's, the restart command, and the deletion of the
 * script itself. The batch form escapes text with DoublePercents and EscapeBatchCommand and
 * gathers its lines in BatchWriter. The shell form quotes each path with QuoteForShell.
 */
#include "host/update_script.h"

#include <string_view>
#include <vector>

#include "text/shell_quote.h"

namespace vu {
namespace {

constexpr std::string_view kBatchLineEnd = "\r\n";

// Bytes below 0x20 and DEL count. The unsigned cast keeps bytes of 0x80 and above, which are
// negative as plain char, from counting.
bool IsControlCharacter(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool HoldsControlCharacter(std::string_view text) {
    for (const char c : text)
        if (IsControlCharacter(c)) return true;
    return false;
}

// A tab separates arguments like a blank; every other control character could end the line.
bool HoldsLineBreaker(std::string_view text) {
    for (const char c : text)
        if (IsControlCharacter(c) && c != '\t') return true;
    return false;
}

// Every "%" doubled: in a batch file "%%" is a literal "%", inside double quotes too.
std::string DoublePercents(std::string_view text) {
    std::string result;
    for (const char c : text) {
        result += c;
        if (c == '%') result += '%';
    }
    return result;
}

// A command line for a batch file: "%" doubled everywhere, and the characters cmd treats as
// operators escaped with "^" where they stand outside double quotes (inside them they are
// literal, and a "^" there would stay in the text).
std::string EscapeBatchCommand(std::string_view command) {
    std::string result;
    bool quoted = false;
    for (const char c : command) {
        // The quote toggles before the check, so a quote itself is never escaped. For example, a &
        // "b & c" becomes a ^& "b & c".
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '^' || c == '&' || c == '|' || c == '<' || c == '>')) result += '^';
        result += c;
        // For example, 50% becomes 50%%.
        if (c == '%') result += '%';
    }
    return result;
}

class BatchWriter {
public:
    void Line(std::string_view text) {
        text_ += text;
        text_ += kBatchLineEnd;
    }
    void Guard(const std::string& pending) { Line("if not exist \"" + DoublePercents(pending) + "\" exit"); }
    void Block(const PendingReplacement& replacement, std::string_view label) {
        const std::string target = DoublePercents(replacement.target);
        const std::string pending = DoublePercents(replacement.pending);
        // The label opens a retry loop: the del repeats through the goto below for as long as the
        // running file still exists.
        Line(":" + std::string(label) + " ");
        Line("del /F \"" + target + "\" ");
        Line("if exist \"" + target + "\" goto " + std::string(label) + " ");
        Line("copy /Y \"" + pending + "\" \"" + target + "\" ");
        Line("del /F \"" + pending + "\" ");
    }
    // Rvalue-qualified, so the text is moved out only from a writer whose caller is done with it.
    std::string Text() && { return std::move(text_); }

private:
    std::string text_;
};

// Every path of the plan, for the checks.
std::vector<const std::string*> PlanPaths(const UpdateScriptPlan& plan) {
    std::vector<const std::string*> paths;
    // The order here only decides which offending path is reported first when several are unsafe.
    for (const auto* replacement : {&plan.module, &plan.host}) {
        if (!*replacement) continue;
        paths.push_back(&(*replacement)->target);
        paths.push_back(&(*replacement)->pending);
    }
    paths.push_back(&plan.scriptPath);
    return paths;
}

}  // namespace

std::optional<std::string> BatchScriptText(const UpdateScriptPlan& plan, std::string& unsafe) {
    for (const std::string* path : PlanPaths(plan)) {
        // For example, the path C:\a"b would close its quotes early, so the plan is refused and
        // unsafe holds that path.
        if (path->find('"') != std::string::npos || HoldsControlCharacter(*path)) {
            unsafe = *path;
            return std::nullopt;
        }
    }
    if (HoldsLineBreaker(plan.restartCommand)) {
        unsafe = plan.restartCommand;
        return std::nullopt;
    }
    BatchWriter batch;
    // The guards come before any deletion, so a run after the pending files are gone exits without
    // touching a target.
    if (plan.module) batch.Guard(plan.module->pending);
    if (plan.host) batch.Guard(plan.host->pending);
    if (plan.host) batch.Block(*plan.host, "DelApp");
    if (plan.module) batch.Block(*plan.module, "DelDll");
    batch.Line(EscapeBatchCommand(plan.restartCommand));
    batch.Line("del \"" + DoublePercents(plan.scriptPath) + "\" ");
    return std::move(batch).Text();
}

std::optional<std::string> ShellScriptText(const UpdateScriptPlan& plan, std::string& unsafe) {
    std::vector<const std::string*> texts = PlanPaths(plan);
    texts.push_back(&plan.restartCommand);
    for (const std::string* text : texts) {
        // Only a NUL byte is refused here. Paths go through QuoteForShell, and the restart command
        // is written as it stands.
        if (text->find('\0') != std::string::npos) {
            unsafe = *text;
            return std::nullopt;
        }
    }
    std::string script;
    const auto line = [&script](const std::string& text) { script += text + "\n"; };
    if (plan.module) line("[ -e " + QuoteForShell(plan.module->pending) + " ] || exit 0");
    if (plan.host) line("[ -e " + QuoteForShell(plan.host->pending) + " ] || exit 0");
    const auto block = [&line](const PendingReplacement& replacement, bool executable) {
        const std::string target = QuoteForShell(replacement.target);
        const std::string pending = QuoteForShell(replacement.pending);
        // Retries once a second until the target has been removed and no longer exists. The loop
        // has no bound.
        line("until rm -f " + target + " && [ ! -e " + target + " ]; do sleep 1; done");
        line("cp " + pending + " " + target);
        // Only the host's copy is made executable, as the two calls below show.
        if (executable) line("chmod +x " + target);
        line("rm -f " + pending);
    };
    if (plan.host) block(*plan.host, true);
    if (plan.module) block(*plan.module, false);
    line(plan.restartCommand);
    line("rm -f " + QuoteForShell(plan.scriptPath));
    return script;
}

}  // namespace vu
