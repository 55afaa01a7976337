/*
 * Shows two modal grids of the word processor: the stored texts of one pupil, and the pupils the
 * window steps through. The document chooser fills itself from the database on each execute and
 * hands back a document number. A deletion refills the grid and sets MDokChanged, which the caller
 * can read even after a cancel. The pupil chooser reads its rows once, in the constructor, and
 * returns its choice by moving the caller's pupil table. Its grid rows must therefore keep the
 * order of the table's ids.
 */
#include "lists/wordprocessor/fWPDBTextChooser.h"

#include "core/ZLDialogParts.h"
#include "lists/documents/ZLDokument.h"
#include "lists/wordprocessor/fWPDBText.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLRecordsRes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Selection is by single whole rows, so the current row alone identifies the choice. The column
// count comes from the headers, so a hidden column needs a header as well.
QTableWidget *makeGrid(QWidget *owner, const char *name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), owner);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(25);
    return grid;
}

} // namespace

TfrmDokumentensammlungPID::TfrmDokumentensammlungPID(TZLDokumente &documents, QWidget *owner)
    : QDialog(owner), FDocs(documents)
{
    setObjectName(QStringLiteral("frmDokumentensammlungPID"));
    setWindowTitle(QStringLiteral("Dokumente"));
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    sgDokumente = makeGrid(this, "sgDokumente",
                           {QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Datum"),
                            QStringLiteral("Eintrag"), QStringLiteral("Kategorie")});
    // The number stays in the grid although it is hidden: selectedId reads it back from column 0,
    // so moving that column would break opening and deleting.
    sgDokumente->setColumnHidden(0, true);
    sgDokumente->setColumnHidden(1, true);
    sgDokumente->setColumnWidth(2, 170);
    sgDokumente->setColumnWidth(4, 100);
    sgDokumente->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    btOK = new QPushButton(QStringLiteral("Öffnen"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    btLoeschen = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), QString(), this);
    btLoeschen->setObjectName(QStringLiteral("btLoeschen"));
    btLoeschen->setToolTip(QStringLiteral("Ausgewähltes Dokument aus Dokumentensammlung löschen"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmDokumentensammlungPID::DeleteSelected);
    // Accepting does not prove that a document was hit; execute finds that out through selectedId.
    connect(sgDokumente, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lbTitel);
    lay->addWidget(sgDokumente, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btLoeschen);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btAbbrechen);
    lay->addLayout(buttons);
    resize(520, 480);
}

// FPID must be set before the call, since the query uses it. Texts of the same date are ordered by
// number: of 7 and 9, the 9 comes first.
void TfrmDokumentensammlungPID::Fill()
{
    // New rows are appended at rowCount, so without this reset a refill after a deletion would
    // list the documents twice.
    sgDokumente->setRowCount(0);
    db::Rows q = FDocs.DB().query(
        QStringLiteral("SELECT d.ID, d.PID, d.DatumE, d.Bezeichnung, d.Typ, d.Kategorie FROM Dokumente d "
                       "WHERE (d.PID=:PID) AND (d.Typ=:DocTyp) ORDER BY DatumE DESC, d.ID DESC"),
        {{QStringLiteral("PID"), FPID}, {QStringLiteral("DocTyp"), QStringLiteral("WDT")}});
    while (q.next()) {
        const int row = sgDokumente->rowCount();
        sgDokumente->insertRow(row);
        const QString typ = q.value(4).toString();
        sgDokumente->setItem(row, 0, new QTableWidgetItem(QString::number(q.value(0).toInt())));
        sgDokumente->setItem(row, 1, new QTableWidgetItem(typ));
        auto *datum = new QTableWidgetItem(DokumentDatumText(q.value(2).toDate()));
        datum->setIcon(DokumentTypSymbol(DokumentIcon(typ)));
        sgDokumente->setItem(row, 2, datum);
        sgDokumente->setItem(row, 3, new QTableWidgetItem(q.value(3).toString()));
        sgDokumente->setItem(row, 4, new QTableWidgetItem(q.value(5).toString()));
    }
    // An empty collection gets one blank row, so there is still a row to select. It holds no
    // items, and selectedId returns -1 for it.
    if (sgDokumente->rowCount() == 0)
        sgDokumente->setRowCount(1);
    sgDokumente->selectRow(0);
    sgDokumente->setFocus();
}

// Without a current row the first row counts. A missing item leaves ok false and so gives -1, just
// as a text that is not a number does.
int TfrmDokumentensammlungPID::selectedId() const
{
    const int row = sgDokumente->currentRow() >= 0 ? sgDokumente->currentRow() : 0;
    const QTableWidgetItem *item = sgDokumente->item(row, 0);
    bool ok = false;
    const int id = item ? item->text().toInt(&ok) : -1;
    return ok ? id : -1;
}

// Does nothing on the blank row. Refilling moves the selection back to the first row.
void TfrmDokumentensammlungPID::DeleteSelected()
{
    const int id = selectedId();
    if (id < 0)
        return;
    if (FDocs.DeleteID(id, false)) {
        MDokChanged = true;
        Fill();
    }
}

// FDocID and MDokChanged are reset first, so a cancelled run does not report the result of an
// earlier one. Accepting the blank row also returns -1.
int TfrmDokumentensammlungPID::execute(int aPID, const QString &aTitel)
{
    MDokChanged = false;
    FPID = aPID;
    FDocID = -1;
    lbTitel->setText(QLatin1Char(' ') + aTitel);
    Fill();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return -1;
    FDocID = selectedId();
    return FDocID;
}

// ------------------------------------------------------------------ pupils

TfrmAuswahlPID::TfrmAuswahlPID(db::Connection &connection, WPPupilTable &table, QWidget *owner)
    : QDialog(owner), FTable(table)
{
    setObjectName(QStringLiteral("frmAuswahlPID"));
    setWindowTitle(QStringLiteral("Schüler auswählen"));
    sg = makeGrid(this, "sg", {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Klasse")});
    sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    btOK = new QPushButton(QStringLiteral("Auswählen"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(sg, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    // All rows are created up front, so grid row n stands for ids.at(n). An id without a record
    // keeps a blank row: with ids 4, 8, 15 and no record for 8, pupil 15 stays in row 2.
    sg->setRowCount(int(table.ids.size()));
    for (int row = 0; row < table.ids.size(); ++row) {
        db::Rows q = connection.query(QStringLiteral("SELECT Name, Vorname, Klasse FROM Schueler WHERE ID=:ID"),
                                       {{QStringLiteral("ID"), table.ids.at(row)}});
        if (!q.next())
            continue;
        for (int col = 0; col < 3; ++col)
            sg->setItem(row, col, new QTableWidgetItem(q.value(col).toString()));
    }
    // The table's row is -1 while it has no current pupil; the grid then starts on its first row.
    sg->selectRow(qMax(0, table.row));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(sg, 1);
    ZLButtonRow(lay, {btOK});
    resize(420, 560);
}

// FTable is a reference to the caller's table, which must outlive the dialog. A cancel leaves that
// table as it was.
bool TfrmAuswahlPID::execute()
{
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    if (sg->currentRow() >= 0)
        FTable.moveTo(sg->currentRow());
    return true;
}
