/*
 * Recognises --update and --prune one argument at a time, then checks them against the rest of the
 * command line. ParseUpdateOption changes the options only when it answers kTaken; with kBad it
 * leaves them alone and fills error. CheckUpdateOptions needs the final output folder, so it
 * belongs after the last argument is parsed.
 */
#include "cli/UpdateOptions.h"

#include "app/batch/Translation.h"

namespace kestrov {

const char* const kUpdateUsage = KESTROV_TRANSLATE_NOOP(
    "Usage", R"(      --update           also convert a file whose destination exists when the destination
                         is older than it, or was made of another state of it (size, time)
                         or with other settings; the others are skipped as up to date.
                         --overwrite wins over --update
      --prune[=delete]   after the run, move each output below DIR (-o) whose source is
                         gone to the Trash (delete: delete it), and remove the folders
                         it leaves empty; only files this program wrote from a file
                         below a SOURCE folder count, links are never followed
)");

UpdateOptionMatch ParseUpdateOption(const std::string& arg, const std::string* inlineValue, UpdateOptions& update,
                                    std::string& error) {
    // arg is compared whole, so the caller has to cut it at '=' first: "--prune=delete" comes in
    // as "--prune" with "delete" in inlineValue.
    if (arg == "--update") {
        if (inlineValue) {
            error = FillArguments(Translate("Options", "option '%1' takes no value"), {"--update"});
            return UpdateOptionMatch::kBad;
        }
        update.update = true;
        return UpdateOptionMatch::kTaken;
    }
    if (arg == "--prune") {
        // Only "--prune=delete": a separate word after --prune is a SOURCE.
        if (!inlineValue || *inlineValue == "trash") {
            // A repeated option overwrites the earlier one: --prune=delete followed by --prune
            // ends as kTrash.
            update.prune = PruneMode::kTrash;
        } else if (*inlineValue == "delete") {
            update.prune = PruneMode::kDelete;
        } else {
            error =
                FillArguments(Translate("Options", "invalid value '%1' for --prune (trash or delete)"), {*inlineValue});
            return UpdateOptionMatch::kBad;
        }
        return UpdateOptionMatch::kTaken;
    }
    return UpdateOptionMatch::kNotMine;
}

bool CheckUpdateOptions(const UpdateOptions& update, const std::string& outputFolder, std::string& error) {
    // --update passes without -o; pruning does not, because Run in main.cpp sets the folder it
    // searches for orphans only from -o.
    if (update.prune != PruneMode::kOff && outputFolder.empty()) {
        error = Translate("Options", "--prune needs -o DIR: it prunes only below the destination folder");
        return false;
    }
    return true;
}

}  // namespace kestrov
