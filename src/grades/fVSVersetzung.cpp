/*
 * Moves whole classes into their new class or marks their pupils as leavers, from an editable
 * table with one row per class. Vorbereiten fills the grid, the user edits it, and Zeilen reads it
 * back into the same row type. btExecuteClick counts what would change, asks with those numbers,
 * and hands the counted plan to the run and its list of leavers to the optional deletion. showRun
 * swaps the inputs for progress bar and log. After a successful run the inputs stay hidden, so
 * this view offers no second run on rows that are out of date.
 */
#include "grades/fVSVersetzung.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDirBackupZIP.h"
#include "core/fZLRTFMessageWPT.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchule.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The bold tag at the end is left open on purpose of the caller: btExecuteClick appends the text
// from SicherungsWeg and closes it with "</b>". Used elsewhere, the text needs its own closing
// tag.
const QString kFrage = QStringLiteral(
    "Alle Schüler der Klassen, bei denen [VS] angekreuzt ist, werden in die neue Klasse versetzt.<br><br>"
    "Alle Schüler der Klassen, bei denen [AB] angekreuzt ist, werden als Abgänger markiert (Klasse=AB).<br><br>"
    "Abgänger verbleiben zunächst in der Datenbank damit sich ihre alten Zeugnisse jederzeit wieder aufrufen lassen. "
    "Ein endgültiges Löschen ist über <i>Schüler>löschen</i> möglich.<br><br>"
    "<b>Dieser Vorgang kann nicht rückgängig gemacht werden. Erstellen Sie vorher eine aktuelle Datensicherung. ");

// The level column: whole numbers 0 to 13.
class StufeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *spin = new QSpinBox(parent);
        // The range binds only what passes through this editor; SetZeile and Zeilen do not check
        // it.
        spin->setRange(0, 13);
        spin->setSingleStep(1);
        spin->setFrame(false);
        return spin;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Text that is no number, an empty cell included, becomes 0, and a number outside the
        // range is pulled to its edge: "20" opens as 13. Committing the editor then writes that
        // value into the cell.
        static_cast<QSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toString().toInt());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *spin = static_cast<QSpinBox *>(editor);
        // Takes over digits still being typed; without it value() could return the number from
        // before the typing.
        spin->interpretText();
        model->setData(index, QString::number(spin->value()), Qt::EditRole);
    }
};

// Puts a number before the fitting form: 1 takes the singular, any other number the plural, so 0
// gives "0 Schüler werden versetzt". The forms are read as UTF-8 because of their umlauts.
QString anzahl(int n, const char *einzahl, const char *mehrzahl)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? einzahl : mehrzahl);
}

} // namespace

TfrmVSVersetzung::TfrmVSVersetzung(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmVSVersetzung"));
    setWindowTitle(QStringLiteral("Schüler - Datenfortschreibung"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Versetzung • Klassenwechsel • Abgang"), QStringLiteral("lbTitel"), 1.3, this));

    sg = new ui::StringGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    ui::StringGridModel *m = sg->grid();
    // Only the headings exist until Vorbereiten adds the classes.
    m->setGridSize(1, SpAnzahl);
    m->setFixed(1, 0);
    m->setRowCells(0, {QStringLiteral("aktuelle Klasse"), QStringLiteral("neue Klasse"), QStringLiteral("Jahrgangstufe"),
                       QStringLiteral("Schulform"), QStringLiteral("Klassenlehrer"), QStringLiteral("VS"),
                       QStringLiteral("AB")});
    // The current class gets no editor, since it names the class the row stands for. The school
    // form gets its combo box in Vorbereiten, where the list of choices is read.
    m->setColumnEditor(SpKlasseNeu, ui::StringGridModel::Editor::Line);
    m->setColumnEditor(SpStufe, ui::StringGridModel::Editor::Line);
    m->setColumnEditor(SpKlassenlehrer, ui::StringGridModel::Editor::Line);
    m->setColumnEditor(SpVS, ui::StringGridModel::Editor::Check);
    m->setColumnEditor(SpAB, ui::StringGridModel::Editor::Check);
    // A delegate set for a column replaces the grid's general one there, so the level is edited in
    // a spin box.
    sg->setItemDelegateForColumn(SpStufe, new StufeDelegate(sg));
    sg->setGridColumnWidth(SpKlasse, 110);
    sg->setGridColumnWidth(SpKlasseNeu, 100);
    sg->setGridColumnWidth(SpStufe, 100);
    sg->setGridColumnWidth(SpSchulform, 90);
    sg->setGridColumnWidth(SpKlassenlehrer, 150);
    sg->setGridColumnWidth(SpVS, 40);
    sg->setGridColumnWidth(SpAB, 40);
    haupt->addWidget(sg, 1);

    // Date and check boxes sit in one panel so that showRun can hide them with a single call.
    pnDatum = new QWidget(this);
    pnDatum->setObjectName(QStringLiteral("pnDatum"));
    auto *datum = new QVBoxLayout(pnDatum);
    datum->setContentsMargins(0, 0, 0, 0);
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(new QLabel(QStringLiteral("Abgangsdatum"), pnDatum));
    dtAbgangDatum = ui::newDateEdit(QStringLiteral("dtAbgangDatum"), pnDatum, QDate::currentDate());
    dtAbgangDatum->setToolTip(QStringLiteral("Abgangsdatum für Klassen, bei denen Abgang (AB) angekreuzt ist"));
    zeile->addWidget(dtAbgangDatum);
    zeile->addStretch();
    datum->addLayout(zeile);
    rbDeleteNVMark = new QCheckBox(QStringLiteral(" Alle NV-Markierungen (Nicht versetzt) löschen"), pnDatum);
    rbDeleteNVMark->setObjectName(QStringLiteral("rbDeleteNVMark"));
    rbDeleteAbgaenger = new QCheckBox(QStringLiteral(" Alle Abgänger komplett löschen"), pnDatum);
    rbDeleteAbgaenger->setObjectName(QStringLiteral("rbDeleteAbgaenger"));
    datum->addWidget(rbDeleteNVMark);
    datum->addWidget(rbDeleteAbgaenger);
    haupt->addWidget(pnDatum);

    pbProgress = ZLHiddenProgress(haupt, QStringLiteral("pbProgress"), this);
    MList = new QPlainTextEdit(this);
    MList->setObjectName(QStringLiteral("MList"));
    MList->setReadOnly(true);
    MList->setVisible(false);
    haupt->addWidget(MList, 1);

    auto *unten = new QHBoxLayout;
    btHelp = ZLButton(QStringLiteral(" Anleitung"), QStringLiteral("btHelp"), this);
    btDatensicherung = ZLButton(QStringLiteral(" Datensicherung"), QStringLiteral("btDatensicherung"), this);
    btExecute = ZLButton(QStringLiteral(" Ausführen"), QStringLiteral("btExecute"), this);
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this);
    unten->addWidget(btHelp);
    unten->addWidget(btDatensicherung);
    unten->addStretch();
    unten->addWidget(btExecute);
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    connect(btDatensicherung, &QPushButton::clicked, this, [this] { RunBackupDialog(this); });
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoVersetzung"), QStringLiteral(" Hilfe")); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // Push buttons in a dialog are auto-default, so Enter in a field such as the date could press
    // one of them. This keeps Enter from starting the promotion.
    for (QPushButton *b : {btExecute, btDatensicherung, btHelp, btClose})
        b->setAutoDefault(false);
    resize(720, 560);
}

// Write protection is checked before the classes are read and the window opens. btExecuteClick
// checks again, as the state can change while the window is open.
void TfrmVSVersetzung::execute()
{
    if (SchreibschutzMelden(FDB))
        return;
    Vorbereiten();
    ui::Presenter::instance().execDialog(this);
}

void TfrmVSVersetzung::Vorbereiten()
{
    QStringList schulformen;
    // Without gOptions the list stays empty and the combo box offers no choices.
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZ(schulformen, QStringLiteral("SCHULFORM"), QStringLiteral("<Kein Leerstring>"));
    sg->grid()->setColumnEditor(SpSchulform, ui::StringGridModel::Editor::Combo, schulformen);
    const QList<TVersetzungZeile> zeilen = VersetzungKlassen(FDB, gSchule ? gSchule->Schulform1() : QString());
    ui::StringGridModel *m = sg->grid();
    // The old data rows are emptied before resizing, so no text or tick of an earlier filling
    // stays in a row that is used again.
    m->clearDataRows();
    m->setGridSize(1 + int(zeilen.size()), SpAnzahl);
    for (int i = 0; i < zeilen.size(); ++i)
        SetZeile(1 + i, zeilen[i]);
}

void TfrmVSVersetzung::SetZeile(int row, const TVersetzungZeile &z)
{
    // Level 0 is a valid value, so 0 alone does not tell whether there is a proposal. A row with
    // new class "1a" and level 0 shows "0"; a row with no new class and level 0 leaves the cell
    // blank.
    const bool vorschlag = !z.KlasseNeu.isEmpty() || z.Stufe > 0;
    sg->grid()->setRowCells(row, {z.KlasseAlt, z.KlasseNeu, vorschlag ? QString::number(z.Stufe) : QString(), z.Schulform,
                                  z.Klassenlehrer, z.VS ? QStringLiteral("1") : QStringLiteral("0"),
                                  z.AB ? QStringLiteral("1") : QStringLiteral("0")});
}

// The counterpart of SetZeile: it reads the rows below the headings by the same columns, with
// ticks as "1" or "0". A blank level comes back as 0, so the difference SetZeile shows is not
// kept.
QList<TVersetzungZeile> TfrmVSVersetzung::Zeilen() const
{
    const ui::StringGridModel *m = sg->grid();
    QList<TVersetzungZeile> zeilen;
    for (int row = 1; row < m->gridRows(); ++row) {
        TVersetzungZeile z;
        z.KlasseAlt = m->cell(row, SpKlasse);
        // The new class is typed by hand, so outer blanks are cut and a cell of blanks counts as
        // empty. The old class is taken as it stands, exactly as SetZeile wrote it.
        z.KlasseNeu = m->cell(row, SpKlasseNeu).trimmed();
        z.Stufe = m->cell(row, SpStufe).trimmed().toInt(); // 0 when not a number
        z.Schulform = m->cell(row, SpSchulform);
        z.Klassenlehrer = m->cell(row, SpKlassenlehrer);
        z.VS = m->cell(row, SpVS) == QLatin1String("1");
        z.AB = m->cell(row, SpAB) == QLatin1String("1");
        zeilen << z;
    }
    return zeilen;
}

// Switches between input and run. Afterwards the log stays visible only if it holds text; after a
// failed run it is still empty and disappears again. Help and close buttons are not touched.
void TfrmVSVersetzung::showRun(bool running)
{
    sg->setVisible(!running);
    pnDatum->setVisible(!running);
    btExecute->setVisible(!running);
    btDatensicherung->setVisible(!running);
    pbProgress->setVisible(running);
    MList->setVisible(running || !MList->document()->isEmpty());
}

// Returns true once the promotion has been carried out, even if the deletion of leavers after it
// did not take place. Write protection, a failed count, a refused question, a database error and a
// run on another machine all give false.
bool TfrmVSVersetzung::btExecuteClick()
{
    if (SchreibschutzMelden(FDB))
        return false;
    // A cell still being edited has not reached the model yet; without this, Zeilen would read its
    // old value.
    sg->commitEdit();
    QList<TVersetzungZeile> zeilen = Zeilen();
    // Counting and running get the same sorted list, so both meet the classes in the same order.
    VersetzungSortieren(zeilen);
    // Read once, so that count, question and closing line agree. The run is not given this flag,
    // only the plan that was counted with it.
    const bool nv = rbDeleteNVMark->isChecked();
    TVersetzungPlan plan;
    try {
        plan = VersetzungZaehlen(FDB, zeilen, nv);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Versetzung und Abgang"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    // These two lines appear even with a count of 0. Pupils kept back and locked pupils are
    // mentioned only if there are some, the NV marks whenever their box is ticked.
    QString was = QStringLiteral("<br><br>Diese Auswahl ändert:<br>") +
                  anzahl(plan.Versetzt, "Schüler wird versetzt", "Schüler werden versetzt") + QStringLiteral("<br>") +
                  anzahl(plan.Abgaenger, "Schüler wird Abgänger", "Schüler werden Abgänger");
    if (plan.NichtVersetzt > 0)
        was += QStringLiteral("<br>") + anzahl(plan.NichtVersetzt, "nicht versetzter Schüler bleibt in seiner Klasse",
                                                "nicht versetzte Schüler bleiben in ihrer Klasse");
    if (plan.Gesperrt > 0)
        was += QStringLiteral("<br>") + anzahl(plan.Gesperrt, "gesperrter Schüler bleibt unverändert",
                                                "gesperrte Schüler bleiben unverändert");
    if (nv)
        was += QStringLiteral("<br>") + anzahl(plan.NVMarkierungen, "NV-Markierung wird gelöscht",
                                                "NV-Markierungen werden gelöscht");
    // 1 stands for the first button, "Ausführen"; any other result ends here with nothing changed.
    if (ShowQuestionDialog(this, QStringLiteral("Versetzung und Abgang"), kFrage + SicherungsWeg(FDB) + QStringLiteral("</b>") + was, QStringLiteral("Ausführen"),
                           QStringLiteral("Abbrechen")) != 1)
        return false;

    // Has to come before showRun, which goes by the log's content: text from an earlier run would
    // otherwise keep an old log on screen after a failure.
    MList->clear();
    showRun(true);
    // Allows two steps per class, so 12 classes give a range of 0 to 24. The callback passes the
    // position reached, not an increment.
    pbProgress->setRange(0, 2 * int(zeilen.size()));
    pbProgress->setValue(0);
    TVersetzungErgebnis ergebnis;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ergebnis = VersetzungAusfuehren(FDB, zeilen, dtAbgangDatum->date(), plan, [this](int schritt) {
            pbProgress->setValue(schritt);
            // Lets the bar repaint during the run but holds back mouse and keyboard, so nobody can
            // close the window in the middle of it. The held input is delivered later.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const db::Error &e) {
        // The cursor is restored and the inputs are back before the message opens, so the user can
        // correct the rows and try again.
        QApplication::restoreOverrideCursor();
        showRun(false);
        ShowMessageDialog(this, QStringLiteral("Versetzung nicht ausgeführt"),
                          QStringLiteral("Es wurde nichts geändert.<br><br>") + MsgText(e.message()), QStringLiteral("W"),
                          QStringLiteral("fehler"));
        return false;
    }
    QApplication::restoreOverrideCursor();
    // A run on another machine is reported in the result and not as an exception, so it needs its
    // own way back to the input view.
    if (ergebnis.AndereLaeuft) {
        showRun(false);
        // On a file the turn is the file's write lock, which other large changes hold as well.
        const QString laeuft = FDB.engine() == db::Engine::PostgreSQL
                                ? QStringLiteral("eine Versetzung dieser Schule")
                                : QStringLiteral("eine Versetzung oder eine andere größere Änderung dieser Schule");
        ShowMessageDialog(this, QStringLiteral("Versetzung nicht ausgeführt"),
                          QStringLiteral("An einem anderen Arbeitsplatz läuft gerade ") + laeuft +
                              QStringLiteral(". Es wurde nichts geändert.<br><br>Warten Sie, bis sie beendet ist, "
                                             "und öffnen Sie dieses Fenster dann neu: Die Klassen haben sich "
                                             "dadurch wahrscheinlich geändert."),
                          QStringLiteral("W"));
        return false;
    }
    for (const QString &zeile : std::as_const(ergebnis.Liste))
        MList->appendPlainText(zeile);
    MList->appendPlainText(QString());
    // These numbers come from the plan returned by the run, not from the one counted for the
    // question. A line reads, for example, "24 Schüler versetzt, 1 Abgänger".
    MList->appendPlainText(anzahl(ergebnis.Plan.Versetzt, "Schüler versetzt", "Schüler versetzt") + QStringLiteral(", ") +
                           anzahl(ergebnis.Plan.Abgaenger, "Abgänger", "Abgänger") +
                           (nv ? QStringLiteral(", ") + anzahl(ergebnis.Plan.NVMarkierungen, "NV-Markierung gelöscht",
                                                                 "NV-Markierungen gelöscht")
                               : QString()));
    // Deleting the leavers asks its own question and runs after the promotion is committed.
    // It takes only the leavers this window's question knew of (those there were and
    // those it counted as leaving); one made a leaver or locked meanwhile on another
    // machine stays, and is named.
    if (rbDeleteAbgaenger->isChecked()) {
        TSchuelerLoeschung l;
        // A false here only adds a line to the log, because the promotion is already stored.
        if (SchuelerDelKlasse(FDB, VersetzungAbgaenger, this, &l, plan.LoeschbareAbgaenger)) {
            MList->appendPlainText(QStringLiteral("Abgänger gelöscht: ") + QString::number(l.Geloescht));
            for (const QString &zeile : SchuelerLoeschungGeblieben(l))
                MList->appendPlainText(zeile);
        } else {
            MList->appendPlainText(QStringLiteral("Abgänger nicht gelöscht"));
        }
    }
    // Only the bar is hidden. Calling showRun(false) here would bring back the grid with the
    // classes as they were before the run.
    pbProgress->setVisible(false);
    ui::Presenter::instance().signal(QString());
    return true;
}
