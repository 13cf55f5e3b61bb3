// The Load Snapshot and Save Snapshot dialogs' events through the controller,
// over the real operations with files in memory: what "OK", a click and a
// double-click on a file pass on, and what the Save dialog refuses itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_form_host.h"
#include "operations_rig.h"
#include "ops/snapshot_codec.h"
#include "ui/forms.h"
#include "ui/ui_controller.h"

namespace quellmark {
namespace {

using testing::FakeFormHost;
using testing::OperationsRig;
using Message = std::pair<std::string, std::string>;

constexpr char kDirectory[] = "Z:\\maps";

class SnapshotDialogsTest : public ::testing::Test {
protected:
    SnapshotDialogsTest() {
        host.controller = &controller;
        host.directory = kDirectory;
        controller.MainWindowCreated();
    }

    // Opens a dialog from the main window, as its button does; the name box
    // shows its table's initial text.
    void Open(FormId dialog) {
        const FormTable& table = *FindFormTable(dialog);
        host.texts[{dialog, std::string(kFileNameBox)}] =
            std::string(table.Control(kFileNameBox)->caption);
        controller.Click(FormId::Form1, dialog == FormId::Form4 ? "Command13" : "Command12");
    }

    // A snapshot of a level of one sector, held in memory.
    void TakeSnapshot() {
        rig.StartGame(1, "oasis.jkl");
        controller.Click(FormId::Form1, "Command9");
        ASSERT_TRUE(rig.ops.snapshotPresent());
    }

    void PutFile(const std::string& path) {
        rig.files.files[path] = EncodeSnapshot(rig.ops.Snapshot()).bytes;
    }

    std::string Text(FormId dialog) const { return host.ControlText(dialog, kFileNameBox); }

    OperationsRig rig;
    FakeFormHost host;
    UiController controller{rig.ops, host};
};

TEST_F(SnapshotDialogsTest, LoadOkLoadsTheSelectedFileAndNeverTheTypedName) {
    TakeSnapshot();
    PutFile("Z:\\maps\\typed.snp");
    PutFile("Z:\\maps\\listed.snp");
    Open(FormId::Form4);

    // Nothing selected: the typed name, even of a file that exists, is not read.
    host.Type(FormId::Form4, "Text1", "typed.snp");
    controller.Click(FormId::Form4, "Command1");
    EXPECT_TRUE(rig.files.reads.empty());
    EXPECT_EQ(rig.view.messages.back().prompt, "No File Selected.");
    EXPECT_EQ(rig.view.messages.back().title, "ERROR");
    EXPECT_EQ(rig.view.dialogCloses, 0);

    // A click shows the name; "OK" then reads that file, whatever is typed.
    host.selectedFile = "listed.snp";
    controller.Click(FormId::Form4, "File1");
    EXPECT_EQ(Text(FormId::Form4), "listed.snp");
    host.Type(FormId::Form4, "Text1", "typed.snp");
    controller.Click(FormId::Form4, "Command1");
    EXPECT_EQ(rig.files.reads, (std::vector<std::string>{"Z:\\maps\\listed.snp"}));
    EXPECT_EQ(rig.view.messages.back().prompt, "Z:\\MAPS\\LISTED.SNP Loaded Successfully");
    EXPECT_EQ(rig.view.dialogCloses, 1);
    EXPECT_EQ(rig.view.label14, "oasis.jkl");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SnapshotDialogsTest, DoubleClickLoadsOrSavesTheFileAtOnce) {
    TakeSnapshot();
    PutFile("Q:\\\\old.snp");
    host.directory = "Q:\\";
    host.selectedFile = "old.snp";

    Open(FormId::Form4);
    controller.DoubleClick(FormId::Form4, "File1");
    EXPECT_EQ(rig.files.reads, (std::vector<std::string>{"Q:\\\\old.snp"}));
    EXPECT_EQ(rig.view.messages.back().prompt, "Q:\\\\OLD.SNP Loaded Successfully");
    host.CloseForm(FormId::Form4);  // as the operation's CloseDialog does

    // Written over without a question, whatever the name box holds.
    Open(FormId::Form5);
    host.Type(FormId::Form5, "Text1", "other.snp");
    controller.DoubleClick(FormId::Form5, "File1");
    EXPECT_EQ(rig.files.writes, (std::vector<std::string>{"Q:\\\\old.snp"}));
    EXPECT_EQ(rig.view.messages.back(),
              (testing::FakeView::Message{"Q:\\\\OLD.SNP Saved Successfully", "Success"}));
    EXPECT_EQ(rig.view.dialogCloses, 2);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SnapshotDialogsTest, SaveOkRefusesTheBareExtensionAndAnEmptyNameItself) {
    TakeSnapshot();
    Open(FormId::Form5);
    for (const char* text : {".snp", ""}) {
        host.messages.clear();
        if (std::string(text).empty()) host.Type(FormId::Form5, "Text1", text);
        controller.Click(FormId::Form5, "Command1");
        EXPECT_EQ(host.messages, (std::vector<Message>{{"Please enter a filename.", "ERROR"}}))
            << '"' << text << '"';
    }
    // Not a name to refuse: it has more than the extension.
    host.Type(FormId::Form5, "Text1", " .snp");
    controller.Click(FormId::Form5, "Command1");
    EXPECT_EQ(rig.files.writes, (std::vector<std::string>{"Z:\\maps\\ .snp"}));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(rig.view.dialogCloses, 1);
}

// The name is used as entered: the last change of the name box, by typing or
// by a click on a file; no extension is added.
TEST_F(SnapshotDialogsTest, SaveOkWritesTheEnteredNameAsItStands) {
    TakeSnapshot();
    const struct {
        const char* clicked;  // a file clicked in the list first, or null
        const char* typed;    // then typed, or null
        const char* written;
    } cases[] = {
        {nullptr, "plain", "Z:\\maps\\plain"},
        {nullptr, "Oasis.SNP", "Z:\\maps\\Oasis.SNP"},
        {"old.snp", nullptr, "Z:\\maps\\old.snp"},
        {"old.snp", "new.snp", "Z:\\maps\\new.snp"},
    };
    for (const auto& c : cases) {
        rig.files.writes.clear();
        Open(FormId::Form5);
        if (c.clicked) {
            host.selectedFile = c.clicked;
            controller.Click(FormId::Form5, "File1");
            EXPECT_EQ(Text(FormId::Form5), c.clicked);
        }
        if (c.typed) host.Type(FormId::Form5, "Text1", c.typed);
        EXPECT_EQ(controller.enteredFileName(), Text(FormId::Form5));
        controller.Click(FormId::Form5, "Command1");
        EXPECT_EQ(rig.files.writes, (std::vector<std::string>{c.written})) << c.written;
        host.CloseForm(FormId::Form5);
    }
}

TEST_F(SnapshotDialogsTest, SaveWithoutASnapshotLeavesTheDialogAsItWas) {
    Open(FormId::Form5);
    host.Type(FormId::Form5, "Text1", "first.snp");
    controller.Click(FormId::Form5, "Command1");
    EXPECT_EQ(rig.view.messages.back().prompt, "No Snapshot Loaded or Taken!");
    EXPECT_TRUE(rig.files.writes.empty());
    EXPECT_EQ(rig.view.dialogCloses, 0);
    EXPECT_EQ(Text(FormId::Form5), "first.snp");
    EXPECT_EQ(controller.enteredFileName(), "first.snp");
    EXPECT_TRUE(host.IsFormOpen(FormId::Form5));
}

TEST_F(SnapshotDialogsTest, EachOpeningStartsWithoutAnEnteredNameAndOneDialogIsOpenAtATime) {
    Open(FormId::Form5);
    host.Type(FormId::Form5, "Text1", "kept.snp");
    // Asked for again while open: brought to the front, the name kept.
    controller.Click(FormId::Form1, "Command12");
    EXPECT_EQ(controller.enteredFileName(), "kept.snp");
    // The other dialog is not opened beside it.
    host.calls.clear();
    controller.Click(FormId::Form1, "Command13");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open Form5"}));

    controller.Click(FormId::Form5, "Command2");
    EXPECT_FALSE(host.IsFormOpen(FormId::Form5));
    Open(FormId::Form5);
    EXPECT_EQ(controller.enteredFileName(), "");
    controller.Click(FormId::Form5, "Command1");
    EXPECT_EQ(host.messages.back().first, "Please enter a filename.");

    controller.Click(FormId::Form5, "Command2");
    Open(FormId::Form4);
    controller.Click(FormId::Form4, "Command2");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open Form5", "close Form5", "open Form5",
                                                    "close Form5", "open Form4", "close Form4"}));
}

// A list that lost its selection (a new directory) neither clears the name
// box nor saves anything on a double-click.
// "OK" and a double-click on a file reach the files, so each runs as one
// operation, the Save dialog's own refusal included; a click on a file and
// "Cancel" only fill or close the dialog.
TEST_F(SnapshotDialogsTest, OkAndADoubleClickRunAsOneOperationEachAndNothingElseDoes) {
    TakeSnapshot();
    PutFile("Z:\\maps\\old.snp");
    host.selectedFile = "old.snp";
    const struct {
        FormId form;
        const char* control;
        bool doubleClick;
        bool operation;
    } events[] = {
        {FormId::Form4, "File1", false, false}, {FormId::Form4, "Command1", false, true},
        {FormId::Form4, "File1", true, true},   {FormId::Form4, "Command2", false, false},
        {FormId::Form5, "File1", false, false}, {FormId::Form5, "Command1", false, true},
        {FormId::Form5, "File1", true, true},   {FormId::Form5, "Command2", false, false},
    };
    for (const auto& event : events) {
        SCOPED_TRACE(event.control);
        if (!host.IsFormOpen(event.form)) Open(event.form);
        if (event.form == FormId::Form5 && std::string(event.control) == "Command1") {
            host.Type(FormId::Form5, "Text1", ".snp");
        }
        const int begun = host.operationsBegun;
        if (event.doubleClick) {
            controller.DoubleClick(event.form, event.control);
        } else {
            controller.Click(event.form, event.control);
        }
        EXPECT_EQ(host.operationsBegun - begun, event.operation ? 1 : 0);
        EXPECT_EQ(host.operationDepth, 0);
    }
    EXPECT_EQ(host.messages, (std::vector<Message>{{"Please enter a filename.", "ERROR"}}));
    EXPECT_EQ(host.messagesInOperation, 1);
}

TEST_F(SnapshotDialogsTest, FileListEventsWithoutASelectionChangeNothing) {
    TakeSnapshot();
    Open(FormId::Form5);
    host.selectedFile = "old.snp";
    controller.Click(FormId::Form5, "File1");
    host.selectedFile.clear();
    controller.Click(FormId::Form5, "File1");
    controller.DoubleClick(FormId::Form5, "File1");
    EXPECT_EQ(Text(FormId::Form5), "old.snp");
    EXPECT_TRUE(rig.files.writes.empty());

    controller.Click(FormId::Form5, "Command2");
    Open(FormId::Form4);
    controller.Click(FormId::Form4, "File1");
    EXPECT_EQ(Text(FormId::Form4), "No File Selected");
    EXPECT_EQ(controller.enteredFileName(), "old.snp");  // the Save dialog's only
}

}  // namespace
}  // namespace quellmark
