/*
 * Checks how a setup, a sorted map of names to values, is edited as a table of two columns and how
 * the result gets back to a caller, a vehicle or the session properties. Edits go through setData
 * and stay in the model until submit, while revert returns to the state last submitted. In the
 * dialog, choosing a stored setup swaps in another model, so the tests fetch the model again
 * before they edit. The session window calls an editor function that is set for the whole class,
 * which the fixture therefore clears after each test.
 */
#include "windows/browser/RunPropertiesWindow.h"
#include "windows/library/SetupManagementWidget.h"
#include "windows/library/SetupModel.h"
#include "windows/library/VehicleSetupDialog.h"
#include "windows/library/VehicleSetupModel.h"

#include "support_LibraryFixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBrush>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace setups_test {

using pellwick::test::LibraryFixture;
using SetupMap = QMap<QString, QString>;

namespace {

// Includes the row for a new entry, whose name is blank, so the expected lists end with an empty
// string.
QStringList names(SetupModel const& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row, 0).data().toString());
    return result;
}

// Returns the answer of setData, which tells whether the model accepted the edit.
bool edit(SetupModel& model, int row, int column, QString const& text)
{
    return model.setData(model.index(row, column), text, Qt::EditRole);
}

class SetupsTest : public LibraryFixture
{
protected:
    // The editor function is static and would outlive the test that set it. One test sets a lambda
    // that refers to its own local variable, so it must be gone before another test can call it.
    void TearDown() override
    {
        RunPropertiesWindow::setSetupEditor({});
        LibraryFixture::TearDown();
    }
};

} // namespace

TEST_F(SetupsTest, AnEmptySetupShowsOnlyTheNewEntryRow)
{
    SetupModel model(nullptr, nullptr);
    // The tester follows the model's signals and checks its indexes at each change. In this mode
    // it logs what it finds as a warning instead of stopping the program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("*"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QString());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // A value needs a name to belong to, so the value cell of the new row offers nothing until the
    // row is named. setData refuses it as well, as the edit below shows, and does not rely on the
    // flags.
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::NoItemFlags);
    EXPECT_EQ(model.index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::gray));
    EXPECT_FALSE(edit(model, 0, 1, QStringLiteral("value")));
    EXPECT_FALSE(edit(model, 0, 0, QString()));
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(SetupsTest, EntriesAreAddedAndRenamedAtTheirSortedPlace)
{
    SetupMap const caller{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("c"), QStringLiteral("3")}};
    SetupModel model(&caller, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    EXPECT_EQ(names(model), QStringList({"a", "c", ""}));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString());
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));

    // Row 2 is the row for a new entry. Naming it "b" puts the entry at row 1, between "a" and
    // "c", and the new row moves down to row 3.
    EXPECT_TRUE(edit(model, 2, 0, QStringLiteral("b")));
    EXPECT_EQ(names(model), QStringList({"a", "b", "c", ""}));
    EXPECT_EQ(model.index(1, 1).data().toString(), QString());
    // The new row cannot take a name that exists already, so the value of "c" is not overwritten.
    EXPECT_FALSE(edit(model, 3, 0, QStringLiteral("c")));
    EXPECT_TRUE(edit(model, 1, 1, QStringLiteral("2")));

    // Names sort by character code: "Zeta" before "a".
    EXPECT_TRUE(edit(model, 3, 0, QStringLiteral("Zeta")));
    EXPECT_EQ(names(model), QStringList({"Zeta", "a", "b", "c", ""}));
    // In lower case the name sorts last, so this one entry goes from row 0 to row 3.
    EXPECT_TRUE(edit(model, 0, 0, QStringLiteral("zeta")));
    EXPECT_EQ(names(model), QStringList({"a", "b", "c", "zeta", ""}));
    // Only the rename counts as a move; the entries added before it are insertions.
    EXPECT_EQ(moved.count(), 1);

    // A rename onto an existing name, its own included, changes nothing.
    EXPECT_FALSE(edit(model, 0, 0, QStringLiteral("b")));
    EXPECT_FALSE(edit(model, 0, 0, QStringLiteral("a")));
    EXPECT_EQ(model.getSetup().value(QStringLiteral("b")), QStringLiteral("2"));
    // The model works on its own copy: the caller's map still has its two entries.
    EXPECT_EQ(caller.size(), 2);
}

TEST_F(SetupsTest, ARenameBetweenNeighboursStaysAndOnePastThemMoves)
{
    SetupMap const caller{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("c"), QStringLiteral("3")}};
    SetupModel model(&caller, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // "b" still sorts before "c", so the row keeps its place and no move may be signalled.
    EXPECT_TRUE(edit(model, 0, 0, QStringLiteral("b")));
    EXPECT_EQ(names(model), QStringList({"b", "c", ""}));
    EXPECT_EQ(moved.count(), 0);
    // "d" sorts after "c", so the entry moves from row 0 to row 1 and takes its value "1" along.
    EXPECT_TRUE(edit(model, 0, 0, QStringLiteral("d")));
    EXPECT_EQ(names(model), QStringList({"c", "d", ""}));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("1"));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first().at(1).toInt(), 0);
    // Argument 4 of rowsMoved is the destination as counted before the move. 2 means behind "c",
    // although the entry ends up at row 1.
    EXPECT_EQ(moved.first().at(4).toInt(), 2);

    // Revert goes back to the caller's setup until a submit makes the edits the new state.
    model.revert();
    EXPECT_EQ(names(model), QStringList({"a", "c", ""}));
    EXPECT_TRUE(edit(model, 2, 0, QStringLiteral("e")));
    // From here on the state with "e" is what revert returns to, so only the later "9" is lost.
    model.submit();
    EXPECT_TRUE(edit(model, 0, 1, QStringLiteral("9")));
    model.revert();
    EXPECT_EQ(names(model), QStringList({"a", "c", "e", ""}));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("1"));
}

TEST_F(SetupsTest, ACopiedSetupReplacesEverythingAndCancelLeavesTheCallers)
{
    VehicleRef const kart = makeVehicle(QStringLiteral("Kart"));
    kart->addSetup(QStringLiteral("Wet"), {{QStringLiteral("tyres"), QStringLiteral("rain")}});
    kart->addSetup(QStringLiteral("Dry"),
        {{QStringLiteral("tyres"), QStringLiteral("slick")}, {QStringLiteral("pressure"), QStringLiteral("0.8")}});
    SetupMap caller{{QStringLiteral("gear"), QStringLiteral("12/80")}};
    QWidget owner;
    // owner is the parent and deletes the model. It is declared before the dialog and so is
    // destroyed after it.
    auto* model = new SetupModel(&caller, &owner);
    {
        VehicleSetupDialog dialog(model, kart, &owner);
        QList<QAction*> const stored = dialog.setupsMenu()->actions();
        ASSERT_EQ(stored.size(), 2);
        // The menu lists the setups by name and not in the order they were added, so index 0 is
        // Dry and index 1 is Wet.
        EXPECT_EQ(stored.at(0)->text(), QStringLiteral("Dry"));
        // This edit goes into the first model and must be gone once a stored setup is chosen,
        // because the copy replaces the entries and does not merge with them.
        EXPECT_TRUE(edit(*model, 1, 0, QStringLiteral("added")));
        stored.at(1)->trigger();
        SetupModel* copy = dialog.getSetupModel();
        ASSERT_NE(copy, model);
        EXPECT_EQ(names(*copy), QStringList({"tyres", ""}));
        EXPECT_EQ(dialog.form()->setup->getSetupModel(), copy);
        EXPECT_TRUE(edit(*copy, 0, 1, QStringLiteral("inters")));
        // Cancel reverts the copy to the stored setup it started from.
        dialog.reject();
        EXPECT_EQ(copy->getSetup(), kart->getSetup(QStringLiteral("Wet")));
    }
    EXPECT_EQ(caller, SetupMap({{QStringLiteral("gear"), QStringLiteral("12/80")}}));

    // Through the editor of the session properties: OK hands back the copy with later edits,
    // Cancel leaves the caller's setup.
    whenModal<VehicleSetupDialog>([](VehicleSetupDialog* dialog) {
        dialog->setupsMenu()->actions().at(0)->trigger();
        // Row 1 is "tyres", since "pressure" sorts before it.
        edit(*dialog->getSetupModel(), 1, 1, QStringLiteral("slicks"));
        dialog->accept();
    });
    EXPECT_TRUE(VehicleSetupDialog::editSetup(kart, caller, &owner));
    // "gear" from the caller's old setup is gone, as the chosen setup replaces it whole.
    EXPECT_EQ(caller,
        SetupMap({{QStringLiteral("pressure"), QStringLiteral("0.8")},
            {QStringLiteral("tyres"), QStringLiteral("slicks")}}));
    whenModal<VehicleSetupDialog>([](VehicleSetupDialog* dialog) {
        dialog->setupsMenu()->actions().at(1)->trigger();
        dialog->reject();
    });
    SetupMap const before = caller;
    EXPECT_FALSE(VehicleSetupDialog::editSetup(kart, caller, &owner));
    EXPECT_EQ(caller, before);
}

TEST_F(SetupsTest, AVehicleSetupModelReadsAndStoresTheVehiclesSetup)
{
    VehicleRef const kart = makeVehicle(QStringLiteral("Kart"));
    kart->setCurrentSetup({{QStringLiteral("camber"), QStringLiteral("-1")}});
    kart->addSetup(QStringLiteral("Wet"), {{QStringLiteral("tyres"), QStringLiteral("rain")}});
    // A null name stands for the vehicle's current setup; the model further down is given the name
    // of a stored one.
    VehicleSetupModel current(kart, QString(), nullptr);
    EXPECT_EQ(names(current), QStringList({"camber", ""}));
    EXPECT_TRUE(edit(current, 1, 0, QStringLiteral("toe")));
    current.submit();
    EXPECT_TRUE(kart->getCurrentSetup().contains(QStringLiteral("toe")));

    VehicleSetupModel wet(kart, QStringLiteral("Wet"), nullptr);
    EXPECT_TRUE(edit(wet, 0, 1, QStringLiteral("inters")));
    // Nothing has been submitted yet, so the value returns to the vehicle's "rain". The same edit
    // is then repeated and submitted.
    wet.revert();
    EXPECT_EQ(wet.index(0, 1).data().toString(), QStringLiteral("rain"));
    EXPECT_TRUE(edit(wet, 0, 1, QStringLiteral("inters")));
    wet.submit();
    EXPECT_EQ(kart->getSetup(QStringLiteral("Wet")).value(QStringLiteral("tyres")), QStringLiteral("inters"));

    // The widget can be used only while it has a model. It is declared after the model it shows
    // and is therefore destroyed first.
    SetupManagementWidget widget;
    EXPECT_FALSE(widget.isEnabled());
    widget.setSetupModel(&wet);
    EXPECT_TRUE(widget.isEnabled());
    EXPECT_EQ(widget.getSetupModel(), &wet);
    widget.setSetupModel(nullptr);
    EXPECT_FALSE(widget.isEnabled());
}

TEST_F(SetupsTest, TheSessionPropertiesNameAnEditedSetupAfterAStoredOneItEquals)
{
    VehicleRef const kart = makeVehicle(QStringLiteral("Kart"));
    SetupMap const dry{{QStringLiteral("tyres"), QStringLiteral("slick")}};
    kart->addSetup(QStringLiteral("Dry"), dry);
    RunRef const run = makeRun(1, {}, {}, kart);
    RunPropertiesWindow window(store, run, nullptr);
    // The window's text contains this date, so it is formatted here in the same way, with the
    // system locale's short format.
    QString const date = QLocale::system().toString(window.dateEdit()->date(), QLocale::ShortFormat);

    // Without an editor nothing happens.
    window.on_btnEditBuild_clicked();
    EXPECT_TRUE(window.workingSetup().isEmpty());

    SetupMap answer = dry;
    // answer is captured by reference, so a later change to it is what the next click hands back.
    RunPropertiesWindow::setSetupEditor([&answer](VehicleRef const&, SetupMap& setup, QWidget*) {
        setup = answer;
        return true;
    });
    window.on_btnEditBuild_clicked();
    EXPECT_EQ(window.setupEdit()->text(), QStringLiteral("Dry on %1").arg(date));
    EXPECT_EQ(window.workingSetup(), dry);
    // With "wing" added the setup no longer equals the stored "Dry", so the text falls back to the
    // general word "Setup".
    answer.insert(QStringLiteral("wing"), QStringLiteral("3"));
    window.on_btnEditBuild_clicked();
    EXPECT_EQ(window.setupEdit()->text(), QStringLiteral("Setup on %1").arg(date));
    EXPECT_EQ(window.workingSetup(), answer);
}

} // namespace setups_test
