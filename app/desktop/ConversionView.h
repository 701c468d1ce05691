// What the conversion controller shows and asks through the window it
// serves. The window implements it with its widgets and dialogs; tests
// implement it without a display. Every call is made on the main thread.
#pragma once

#include <string>
#include <vector>

namespace kestrov {

// The program's title: the conversion window's caption outside a run, and
// the caption of every message box.
inline constexpr char kApplicationTitle[] = "Kestrov Dizaz Oduzorizi";

// A destination offered in the overwrite list before a run.
struct OverwriteOffer {
    std::string destination;
    int row = -1;
    bool clash = false;  // another row's destination or source: listed for a new name
};

class ConversionView {
public:
    enum class BoxIcon { kInformation, kQuestion, kError };

    virtual ~ConversionView() = default;

    // The run's progress: the two bars take positions 0..259.
    virtual void ShowFileBar(int position) = 0;
    virtual void ShowTotalBar(int position) = 0;
    virtual void ShowTitle(const std::string& title) = 0;
    virtual void ShowConvertedCaption(const std::string& caption) = 0;
    virtual void ShowWritingCaption(const std::string& caption) = 0;
    virtual void ShowTimeRemainingCaption(const std::string& caption) = 0;
    virtual void SelectRow(int row) = 0;
    // A row's state in the list: waiting, converting with its percent,
    // converted, skipped or failed with the reason; and how many run at once.
    virtual void ShowRowState(int row, const std::string& state) {
        (void)row;
        (void)state;
    }
    virtual void ShowRunningCount(int count) { (void)count; }
    // A row's measured loudness in LUFS (-infinity: silence).
    virtual void ShowRowLoudness(int row, double lufs) {
        (void)row;
        (void)lufs;
    }

    // The error report: emptied as Convert starts, one line per problem, and
    // shown modally at the end of a run with problems.
    virtual void ClearProblems() = 0;
    virtual void AddProblemLine(const std::string& line) = 0;
    virtual void ShowProblemReport() = 0;

    // Message boxes.
    virtual void Inform(const std::string& text, BoxIcon icon) = 0;
    virtual bool AskYesNo(const std::string& text, BoxIcon icon) = 0;
    virtual void OpenDownloadPage() = 0;
    // The message that ends a run that converted or was cancelled.
    virtual void InformRunEnd(const std::string& text) { Inform(text, BoxIcon::kInformation); }

    // The overwrite list, emptied and filled with the offers; asked only when
    // there are some. False: the user declined, and nothing starts.
    virtual bool ConfirmOverwrites(const std::vector<OverwriteOffer>& offers) = 0;
    // The name the user gave a listed destination (of that row, or of any row
    // when row is -1), or the destination itself.
    virtual std::string RenamedDestination(const std::string& destination, int row) = 0;
    // The list was confirmed with "Skip Existing": a listed existing file that
    // kept its name is left alone and its row not converted.
    virtual bool SkipsExisting() const { return false; }

    // The run's frame: the progress panel as the run starts; the run stopped
    // (its end is shown next); back to the file selector; the program's end.
    virtual void ShowProgressPanel() = 0;
    virtual void ShowRunStopped() = 0;
    virtual void ReturnToSelector() = 0;
    virtual void EndProgram() = 0;
};

}  // namespace kestrov
