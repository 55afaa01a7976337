/*
 * Fills a grid with report card records, previews single cards and lets the user tick the ones to
 * take over. The grid holds display text alone, while the records stay in a list beside it; the
 * hidden ID column, filled from ZG_Zeile, leads from a grid row back to its record. The free
 * functions take the owner, layout, grid and rows as parameters, so they depend on no dialog
 * state. In the dialog, Fuellen has to run before a preview or a selection can find anything, and
 * execute does this before showing the window. The result is a list of IDs; storing the cards is
 * left to the caller.
 */
#include "exchange/fZeugnisDateiEinlesen.h"

#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "lists/documents/fDokumentenverwaltung.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "reportcards/fPreviewZeugnis.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A column the record lacks gives an empty string, just as a NULL or blank value does, so callers
// cannot tell these cases apart. IDs pass through this trimming both when the grid is filled and
// when a record is looked up, which keeps the two comparable.
QString feld(const QSqlRecord &r, const char *name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i >= 0 ? r.value(i).toString().trimmed() : QString();
}

} // namespace

// Without haken the tick column gets no check editor and is hidden, but it keeps its position, so
// the column constants hold for both variants.
void ZeugnisGridEinrichten(ui::StringGrid *grid, bool haken)
{
    using W = TfrmZeugnisDateiEinlesen;
    ui::StringGridModel *g = grid->grid();
    g->setGridSize(2, W::SpAnzahl);
    g->setFixed(1, 0);
    g->setRowCells(0, {QStringLiteral("M"), QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Name"),
                       QStringLiteral("geb."), QStringLiteral("Zeugnis")});
    if (haken)
        g->setColumnEditor(W::SpM, ui::StringGridModel::Editor::Check);
    g->setColorCallback([](int row, int col, bool, ui::StringGridModel::Colors &c) {
        if (row > 0 && col == W::SpM)
            c.alignment = Qt::AlignCenter;
    });
    grid->setGridColumnWidth(W::SpM, 28);
    grid->setGridColumnWidth(W::SpName, 220);
    grid->setGridColumnWidth(W::SpGeb, 90);
    grid->setGridColumnHidden(W::SpM, !haken);
    // Hidden, yet still filled: the preview and the selection read the ID, and the delegate of the
    // name column is given the index of the type column.
    grid->setGridColumnHidden(W::SpID, true);
    grid->setGridColumnHidden(W::SpTyp, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setItemDelegateForColumn(W::SpName, DokumentTypDelegate(g, W::SpTyp, grid));
}

// hjText is the wording between half-year and class. With year "2023/24", half-year "1", hjText ".
// HJ  Kl." and class "7b" the last column reads "2023/24   1. HJ  Kl.7b".
void ZeugnisGridFuellen(ui::StringGrid *grid, const QList<QSqlRecord> &zeilen, const QString &hjText)
{
    using W = TfrmZeugnisDateiEinlesen;
    ui::StringGridModel *g = grid->grid();
    g->clearDataRows();
    // There is at least one data row below the header: five records give 6 rows, none gives 2.
    // That placeholder row keeps an empty ID, which the code reading the grid checks for.
    g->setGridSize(1 + qMax<qsizetype>(1, zeilen.size()), W::SpAnzahl);
    int row = 1;
    for (const QSqlRecord &r : zeilen) {
        // The date is converted from the raw value rather than from feld's text. A missing column
        // or an invalid date leaves the cell empty.
        const int gi = r.indexOf(QStringLiteral("Geburtsdatum"));
        const QDate geb = gi >= 0 ? AustauschDatum(r.value(gi)) : QDate();
        // Cards start out ticked, so accepting the list untouched selects those that have an ID.
        g->setRowCells(row++, {QStringLiteral("1"), feld(r, "ZG_Zeile"), feld(r, "ZG_Formulartyp").toUpper(),
                               feld(r, "Name") + QStringLiteral(", ") + feld(r, "Vorname"),
                               geb.isValid() ? geb.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                               feld(r, "ZG_Schuljahr") + QStringLiteral("   ") + feld(r, "ZG_Halbjahr") + hjText +
                                   feld(r, "ZG_Klasse")});
    }
    if (!zeilen.isEmpty())
        grid->setCurrentCell(1, W::SpName);
}

// The message is HTML, so the error text goes through MsgText while the fixed text brings its own
// markup.
void ZeugnisdateiDatenfehler(QWidget *owner, const QString &fehler, const QString &art, const QString &klang)
{
    ShowMessageDialog(owner, QStringLiteral("Datenfehler"),
                      QStringLiteral("Die Zeugnisdatei enthält Fehler und kann nicht gespeichert werden.<BR><BR>"
                                     "Führen Sie die Datenbank-Reparaturfunktion \"Datei>Datensicherung>"
                                     "Reparieren\" aus<BR><BR>und versuchen Sie es anschließend erneut.<BR><BR>") +
                          MsgText(fehler),
                      art, klang);
}

QString ZeugnisdateiZiel(QWidget *owner, QString &ordner, const QString &name)
{
    // The name is built from what users typed (a class): it is proposed as a plain file name.
    return ZLSpeichernUnter(owner, QStringLiteral("Zeugnisdatei speichern unter"), ordner, MakeValidFileName(name, false),
                            QStringLiteral("ZLS Zeugnisdatei (*.kvx)"), QStringLiteral("kvx"));
}

// anfuehrung switches the quotation marks in two places, around the file name and around the menu
// wording, so both follow the same style.
void ZeugnisdateiGespeichert(QWidget *owner, const QString &titel, const QString &datei, bool anfuehrung)
{
    const QFileInfo info(datei);
    const QString q = anfuehrung ? QStringLiteral("\"") : QString();
    ShowMessageDialog(owner, titel,
                      QStringLiteral("Die Zeugnisdatei <b> ") + q + MsgText(info.fileName()) + q +
                          QStringLiteral(" </b> wurde im Ordner<br><i>") +
                          MsgText(QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/'))) +
                          QStringLiteral("</i> gespeichert.<br><br>Auf anderen Rechnern können Sie die Zeugnisse ") +
                          (anfuehrung ? QStringLiteral("über <b>\"Zeugnisdatei einlesen\"</b> in")
                                      : QStringLiteral("über  <b>Zeugnisdatei einlesen</b>  in")) +
                          QStringLiteral(" die dortige Datenbank einlesen."),
                      QStringLiteral("I"), QStringLiteral("signal"));
}

// True means a preview was opened, however the user closed it. False covers an empty or unknown ID
// and a card without document data.
bool ZeugnisVorschau(QWidget *owner, const QList<QSqlRecord> &zeilen, const QString &id)
{
    // The row itself, not the first one of its pupil: each report card shows its own document.
    for (const QSqlRecord &r : zeilen) {
        // The test for an empty ID must stay: feld also returns an empty string for a missing
        // ZG_Zeile, so the two would otherwise count as a match.
        if (id.isEmpty() || feld(r, "ZG_Zeile") != id)
            continue;
        // Read as bytes instead of through feld, because the document is decoded as UTF-8 below
        // and must not be trimmed.
        const int di = r.indexOf(QStringLiteral("ZG_Zeugnisdaten"));
        const QByteArray daten = di >= 0 ? r.value(di).toByteArray() : QByteArray();
        if (daten.isEmpty())
            return false;
        TfrmPreviewZeugnis preview(owner);
        // The card's grades in words only on its own scale.
        preview.FSkala = SkalaDerKarte(feld(r, "ZG_Schulform"), feld(r, "ZG_Stufe").toInt());
        preview.Execute(QStringLiteral("Zeugnis ") + id, QString(), QString::fromUtf8(daten), QString());
        return true;
    }
    return false;
}

// The widgets are created under owner and returned as plain pointers. zeigen is copied into the
// connections, so whatever it captures must live as long as owner does.
TZeugnisWahl ZeugnisWahlBauen(QVBoxLayout *haupt, QWidget *owner, const std::function<void()> &zeigen)
{
    TZeugnisWahl w;
    w.grid = new ui::StringGrid(owner);
    w.grid->setObjectName(QStringLiteral("sgZeugnisse"));
    ZeugnisGridEinrichten(w.grid, true);
    haupt->addWidget(w.grid, 1);
    auto *auswahl = new QHBoxLayout;
    w.alle = ZLButton(QStringLiteral("Alle"), QStringLiteral("btAlle"), owner);
    w.kein = ZLButton(QStringLiteral("Kein"), QStringLiteral("btKein"), owner);
    w.vorschau = ZLButton(QStringLiteral(" Vorschau"), QStringLiteral("btVorschau"), owner);
    auswahl->addWidget(w.alle);
    auswahl->addWidget(w.kein);
    auswahl->addStretch(1);
    auswahl->addWidget(w.vorschau);
    haupt->addLayout(auswahl);

    // The lambdas copy this pointer; a reference to the local w would dangle once the function has
    // returned.
    ui::StringGrid *grid = w.grid;
    // Skips rows without an ID, so "Alle" never ticks the placeholder row of an empty list.
    const auto setzen = [grid](bool an) {
        ui::StringGridModel *g = grid->grid();
        for (int row = 1; row < g->gridRows(); ++row)
            if (!g->cell(row, TfrmZeugnisDateiEinlesen::SpID).isEmpty())
                g->setCell(row, TfrmZeugnisDateiEinlesen::SpM, an ? QStringLiteral("1") : QStringLiteral("0"));
    };
    QObject::connect(w.alle, &QPushButton::clicked, owner, [setzen] { setzen(true); });
    QObject::connect(w.kein, &QPushButton::clicked, owner, [setzen] { setzen(false); });
    QObject::connect(w.vorschau, &QPushButton::clicked, owner, zeigen);
    // Double clicks in the tick column are left out, so quick toggling does not open a preview.
    QObject::connect(grid, &QAbstractItemView::doubleClicked, owner, [zeigen](const QModelIndex &i) {
        if (i.column() != TfrmZeugnisDateiEinlesen::SpM)
            zeigen();
    });
    return w;
}

// Row 0 is the header and a negative row means no current cell; both pass an empty ID, which
// ZeugnisVorschau answers with false.
bool ZeugnisWahlVorschau(QWidget *owner, ui::StringGrid *grid, const QList<QSqlRecord> &zeilen)
{
    const int row = grid->currentGridRow();
    return ZeugnisVorschau(owner, zeilen, row > 0 ? grid->grid()->cell(row, TfrmZeugnisDateiEinlesen::SpID) : QString());
}

// The box is disabled: it shows the target school but offers no choice. Filling it is up to the
// caller.
QComboBox *ZeugnisSchuleBauen(QVBoxLayout *haupt, const QString &text, QWidget *owner)
{
    auto *schule = new QHBoxLayout;
    schule->addWidget(new QLabel(text, owner));
    auto *box = new QComboBox(owner);
    box->setObjectName(QStringLiteral("cbSchule"));
    box->setEnabled(false);
    schule->addWidget(box, 1);
    haupt->addLayout(schule);
    return box;
}

TfrmZeugnisDateiEinlesen::TfrmZeugnisDateiEinlesen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZeugnisDateiEinlesen"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Zeugnisse aus Zeugnisdatei einlesen"),
                                  QStringLiteral("lbHeader"), 1.3, this));
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    // Plain text keeps Qt from interpreting markup characters in whatever text the label is given.
    lbTitel->setTextFormat(Qt::PlainText);
    lbTitel->setWordWrap(true);
    haupt->addWidget(lbTitel);

    const TZeugnisWahl wahl = ZeugnisWahlBauen(haupt, this, [this] { Vorschau(); });
    sgZeugnisse = wahl.grid;
    btAlle = wahl.alle;
    btKein = wahl.kein;
    btVorschau = wahl.vorschau;

    auto *info = ZLTextLabel(
        QStringLiteral(
            "Beim Einlesen einer \"Zeugnisdatei\" werden immer die kompletten Zeugnisformulare aus der "
            "Zeugnisdatei übernommen. Falls in der Schuldatenbank bereits Zeugnisse des gleichen "
            "Halbjahres vorhanden sind, werden diese durch die Version aus der Zeugnisdatei ersetzt. "
            "Wenn Sie nur einzelne Fachnoten einfügen möchten, verwenden Sie stattdessen den "
            "Datenaustausch \"Einzelfächer\"."),
        QStringLiteral("lbInfo"), this);
    haupt->addWidget(info);
    cbSchule = ZeugnisSchuleBauen(haupt, QStringLiteral("Einfügen in Schule:"), this);

    btWeiter = ZLButton(QStringLiteral(" Weiter"), QStringLiteral("btWeiter"), this);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    ZLButtonRow(haupt, {btWeiter, btAbbrechen});

    connect(btWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 560);
}

// Keeps the records as well as filling the grid, since Vorschau looks up the document in FTable.
// Both must come from the same list, or IDs in the grid would find no card or a wrong one.
void TfrmZeugnisDateiEinlesen::Fuellen(const QList<QSqlRecord> &ATable)
{
    FTable = ATable;
    // Cleared first so that a repeated call does not list the school twice. Without gProg the box
    // stays empty.
    cbSchule->clear();
    if (gProg)
        cbSchule->addItem(gProg->FAFileName);
    cbSchule->setCurrentIndex(0);
    ZeugnisGridFuellen(sgZeugnisse, ATable, QStringLiteral(". HJ  Kl."));
}

// AAuswahlIDList is overwritten on acceptance and left untouched on cancel. True can still come
// with an empty list, when the user unticked everything.
bool TfrmZeugnisDateiEinlesen::execute(const QList<QSqlRecord> &ATable, QStringList &AAuswahlIDList)
{
    setWindowTitle(ZLProgName());
    Fuellen(ATable);
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    AAuswahlIDList = Auswahl();
    return true;
}

// Returns the IDs in grid order. Rows with tick and ID "1"/"12", "0"/"13" and "1"/"" give just
// "12": the second is unticked, the third has no ID.
QStringList TfrmZeugnisDateiEinlesen::Auswahl() const
{
    QStringList out;
    const ui::StringGridModel *g = sgZeugnisse->grid();
    for (int row = 1; row < g->gridRows(); ++row)
        if (g->cell(row, SpM) == QLatin1String("1") && !g->cell(row, SpID).isEmpty())
            out << g->cell(row, SpID);
    return out;
}

bool TfrmZeugnisDateiEinlesen::Vorschau()
{
    return ZeugnisWahlVorschau(this, sgZeugnisse, FTable);
}
