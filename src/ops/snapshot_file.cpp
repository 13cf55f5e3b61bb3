/*
 * Carries out the save and load commands: each joins the path, passes the data through the
 * snapshot codec and the file interface, and reports the outcome in a message. A step that fails
 * shows its reason and returns at once, so the dialog closes only after the file has been written
 * or decoded. Only a load changes the held snapshot.
 */
#include "ops/snapshot_file.h"

#include <utility>

#include "ops/messages.h"
#include "ops/snapshot_codec.h"

namespace quellmark {
namespace {

constexpr std::string_view kSuccessTitle = "Success";
constexpr std::string_view kNoFileSelectedMessage = "No File Selected.";

}  // namespace

std::string SnapshotPath(const PathRules& rules, std::string_view directory,
                         std::string_view fileName) {
    std::string path(directory);
    path += rules.separator;
    path += fileName;
    return path;
}

void SaveSnapshotFile(MainWindowView& view, SnapshotFiles& files, const HeldSnapshot& held,
                      std::string_view directory, std::string_view fileName) {
    if (!held.present) {
        view.ShowMessage(kNoSnapshotMessage, kErrorTitle);
        return;
    }
    const std::string path = SnapshotPath(files.Paths(), directory, fileName);
    // Encoding comes before any file access, so a snapshot that the format cannot hold never
    // reaches WriteWholeFile.
    const SnapshotEncoding encoding = EncodeSnapshot(held.snapshot);
    if (!encoding.ok) {
        view.ShowMessage("Could not save " + path + ": " + encoding.problem + ".", kErrorTitle);
        return;
    }
    const FileWriteResult written = files.WriteWholeFile(path, encoding.bytes);
    if (!written.ok) {
        view.ShowMessage("Could not save " + path + ": " + written.reason + ".", kErrorTitle);
        return;
    }
    view.CloseDialog();
    // The capitals are for the message only; the file was written under `path` as joined.
    view.ShowMessage(files.UpperCasePath(path) + " Saved Successfully", kSuccessTitle);
}

void LoadSnapshotFile(GameAccess& game, MainWindowView& view, SnapshotFiles& files,
                      HeldSnapshot& held, std::string_view directory, std::string_view fileName) {
    // Without a name the path would be just the directory and a separator, so this is refused
    // before any read.
    if (fileName.empty()) {
        view.ShowMessage(kNoFileSelectedMessage, kErrorTitle);
        return;
    }
    const std::string path = SnapshotPath(files.Paths(), directory, fileName);
    const FileReadResult read = files.ReadWholeFile(path, kMaxSnapshotFileSize);
    if (!read.ok) {
        view.ShowMessage("Could not load " + path + ": " + read.reason + ".", kErrorTitle);
        return;
    }
    SnapshotDecoding decoding = DecodeSnapshot(read.bytes);
    if (!decoding.ok) {
        view.ShowMessage("Could not load " + path + ": " + decoding.problem + ".", kErrorTitle);
        return;
    }
    // Both failure returns lie above, so a failed load leaves an earlier held snapshot in place.
    held.snapshot = std::move(decoding.snapshot);
    held.present = true;
    view.CloseDialog();
    view.ShowMessage(files.UpperCasePath(path) + " Loaded Successfully", kSuccessTitle);
    // The name comes from `held`, since the decoded snapshot has been moved from. Label15 is read
    // from the game, so the two names can differ.
    view.SetStatusLabel(StatusLabel::Label14, held.snapshot.LevelName[0]);
    view.SetStatusLabel(StatusLabel::Label15, ReadRunningLevelName(game));
}

}  // namespace quellmark
