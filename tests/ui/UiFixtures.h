// Shared pieces of the window tests: sources made here, ffprobe's view of an
// output, a stand-in for the user that records what the windows ask and
// answers, and the conversion window wired to its dialogs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/SettingsStore.h"
#include "support/Paths.h"
#include "tests/app/desktop/ScratchHome.h"
#include "tests/support/Shell.h"
#include "ui/ConversionWindow.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReportWindow.h"
#include "ui/FileListWindow.h"
#include "ui/OverwriteDialog.h"

namespace kestrov::test {

// A 16-bit PCM WAV file with a sine of 440 Hz.
inline void WriteToneWav(const std::string& path, double seconds, std::uint32_t rate = 44100,
                         std::uint16_t channels = 2) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = frames * channels * 2;
    std::vector<std::uint8_t> bytes;
    auto put16 = [&](std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(channels * 2u);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (std::uint16_t c = 0; c < channels; ++c) put16(static_cast<std::uint16_t>(sample));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Capture(const std::string& command) {
    return RunShell(command).output;
}

// "codec=...,rate=...,channels=..." of the first audio stream, as ffprobe reads it.
inline std::string ProbeAudio(const std::string& path) {
    std::string text = Capture(
        "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,"
        "channels -of csv=p=0 '" +
        path + "' 2>/dev/null");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ',')) text.pop_back();
    return text;
}

// Answers in place of a user and records what was asked.
class ScriptedDialogs : public Dialogs {
public:
    void Inform(QWidget*, const std::string& text, Icon) override { informed.push_back(text); }
    bool AskYesNo(QWidget*, const std::string& text, Icon) override {
        asked.push_back(text);
        if (whileAsking) whileAsking();
        return answerYes;
    }
    int RunModal(QDialog& dialog) override {
        shownModally.push_back(&dialog);
        if (modal) return modal(dialog);
        // By default every dialog is confirmed; the overwrite dialog by its "&Yes".
        if (auto* overwrite = dynamic_cast<OverwriteDialog*>(&dialog)) {
            overwrite->Confirm();
            return overwrite->result();
        }
        return QDialog::Accepted;
    }
    std::string ChooseFolder(QWidget*, const std::string& title, const std::string&) override {
        folderTitles.push_back(title);
        return folderAnswer;
    }
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
    std::string AskText(QWidget*, const std::string& title, const std::string&, const std::string&) override {
        textTitles.push_back(title);
        return textAnswer;
    }

    bool answerYes = true;
    std::function<void()> whileAsking;  // what goes on while the question is open
    std::function<int(QDialog&)> modal;
    std::string folderAnswer;
    std::string textAnswer;  // what the user types; empty: cancelled
    std::vector<std::string> textTitles;
    std::vector<std::string> informed;
    std::vector<std::string> asked;
    std::vector<QDialog*> shownModally;
    std::vector<std::string> folderTitles;
    std::vector<std::string> opened;
};

// The conversion window with a record of what the run showed.
class RecordingConversionWindow : public ConversionWindow {
public:
    using ConversionWindow::ConversionWindow;

    void ShowConvertedCaption(const std::string& caption) override {
        ConversionWindow::ShowConvertedCaption(caption);
        converted.push_back(caption);
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        const ShownState shown = Shown();
        progressPanelShown = progressPanelShown && shown.progressPanelShown && !shown.convertEnabled;
        if (onFetch) onFetch(caption);
    }
    void ShowTimeRemainingCaption(const std::string& caption) override {
        ConversionWindow::ShowTimeRemainingCaption(caption);
        if (onTimeRemaining && !caption.empty()) onTimeRemaining(caption);
    }
    void ShowTitle(const std::string& title) override {
        ConversionWindow::ShowTitle(title);
        titles.push_back(title);
        windowTitles.push_back(windowTitle().toStdString());
    }

    // "This Folder" with the target.
    void ToThisFolder(const std::string& folder, OutputFormat target) {
        ChooseThisFolder();
        TypeFolder(folder);
        ChooseTarget(target);
    }

    std::vector<std::string> converted;
    std::vector<std::string> titles;
    std::vector<std::string> windowTitles;
    bool onGuiThread = true;
    bool progressPanelShown = true;
    std::function<void(const std::string&)> onFetch;
    std::function<void(const std::string&)> onTimeRemaining;  // each estimate the run shows
};

// A scratch home (settings and the wave format file), a music folder, and the
// windows, created on demand so that a test can prepare the settings first.
class WindowsFixture {
public:
    WindowsFixture() { std::filesystem::create_directories(Out()); }
    ~WindowsFixture() { DestroyWindows(); }

    RecordingConversionWindow& Form() {
        if (!form_) {
            overwrite_ = std::make_unique<OverwriteDialog>(dialogs);
            errors_ = std::make_unique<ErrorReportWindow>();
            fileList_ = std::make_unique<FileListWindow>();
            ConversionWindowLinks links;
            links.returnToSelector = [this] { ++returnedToSelector; };
            links.endProgram = [this] { ++programEnded; };
            form_ = std::make_unique<RecordingConversionWindow>(*overwrite_, *errors_, *fileList_, dialogs,
                                                                std::move(links));
        }
        return *form_;
    }
    OverwriteDialog& Overwrite() { return Form(), *overwrite_; }
    ErrorReportWindow& Errors() { return Form(), *errors_; }
    FileListWindow& FileList() { return Form(), *fileList_; }

    // Destroys the windows, which saves the settings.
    void DestroyWindows() {
        form_.reset();
        fileList_.reset();
        errors_.reset();
        overwrite_.reset();
    }

    std::string Music(const std::string& name = "") const { return home.Music() + "/" + name; }
    std::string Out(const std::string& name = "") const { return home.Root().string() + "/out/" + name; }

    // A row of the conversion list for a source path, brought in by baseFolder (empty: marked alone).
    void AddSource(const std::string& path, const std::string& baseFolder = {}) {
        ConversionRow row;
        row.sourcePath = path;
        row.baseFolder = baseFolder;
        row.extension = PathExtension(path);
        row.caption = PathWithoutExtension(path);
        row.typeDescription = FileTypeDescription(row.extension);
        Form().AddConversionRow(row);
    }

    ScratchHome home;
    ScriptedDialogs dialogs;
    int returnedToSelector = 0;
    int programEnded = 0;

private:
    std::unique_ptr<OverwriteDialog> overwrite_;
    std::unique_ptr<ErrorReportWindow> errors_;
    std::unique_ptr<FileListWindow> fileList_;
    std::unique_ptr<RecordingConversionWindow> form_;
};

}  // namespace kestrov::test
