/*
 * Asks the user for the few answers the grade table needs before many cells change. Each window
 * builds its widgets once in the constructor; its execute method then fills in the texts that
 * depend on the subject, runs the window modally through ui::Presenter and turns a rejected dialog
 * into its own cancel value. The import window goes further: it keeps a pointer to the caller's
 * TZensurentabelle, collects pasted cells in a staging grid and hands them over after a
 * confirmation. ExecuteImport has to come first there, because it sets that pointer and sizes the
 * grid.
 */
#include "grades/fZensurentabelleDialoge.h"

#include "core/ZLProg.h"
#include "grades/ZLZensurentabelle.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {
// The object name is more than a label: the save prompt's Execute finds bt1 through it. With
// autoDefault off, Qt does not turn a focused button into the Enter button, so Enter presses only
// the one marked with setDefault, or none where a window marks none.
QPushButton *knopf(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLabel *text(QWidget *parent, const QString &s, const char *name = nullptr)
{
    auto *l = new QLabel(s, parent);
    l->setWordWrap(true);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}
}  // namespace

// ---------------------------------------------------------------- save prompt

void DatenfehlerMelden(QWidget *owner, const QString &titel)
{
    // Only the title varies, so it tells where reading failed; the grade overview passes
    // "Datenfehler (LN10)" when Laden returns false. The message is HTML, so variable text added
    // here would need escaping first.
    ShowMessageDialog(owner, titel,
                      QStringLiteral("Die Datenbankdateien sind beschädigt und konnten nicht richtig eingelesen "
                                     "werden.<br><br>Bitte führen Sie die im Programm eingebaute "
                                     "Datenbank-Reparaturfunktion <b>\"Datei>Datensicherung>Reparieren\"</b> aus<br>"
                                     "und versuchen Sie es anschließend erneut.<br><br>Kontrollieren Sie, ob die "
                                     "einzelnen Zeugnisse im Zeugnisfenster richtig angezeigt werden."),
                      QStringLiteral("W"));
}

TfrmZensurentabelleSpeichern::TfrmZensurentabelleSpeichern(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZensurentabelleSpeichern"));
    setWindowTitle(QStringLiteral("Zensurentabelle speichern"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text(this, QStringLiteral("Wenn Sie als Klassenlehrer Zensuren für mehrere Fächer eingetragen haben, "
                                             "müssen Sie \"Alle Fächer speichern\" wählen.")));
    auto *bt2 = knopf(this, "bt2", QStringLiteral("Alle Fächer speichern"));
    bt2->setDefault(true);
    lay->addWidget(bt2);
    lay->addWidget(text(this, QStringLiteral("Wenn Sie als Fachlehrer nur Zensuren für ein einzelnes Fach eingetragen "
                                             "haben, können Sie dieses einzeln speichern. (empfohlen, wenn an vernetzten "
                                             "Rechnern mehrere Fachlehrer gleichzeitig Daten eingeben)")));
    auto *bt1 = knopf(this, "bt1", QString());
    lay->addWidget(bt1);
    auto *bt0 = knopf(this, "bt0", QStringLiteral("Abbrechen"));
    lay->addWidget(bt0, 0, Qt::AlignRight);
    // Both save buttons accept the dialog, so its result code cannot tell them apart; FResult
    // carries 2 or 1 to Execute. Cancel, Esc and the close box reject and leave FResult alone.
    connect(bt2, &QPushButton::clicked, this, [this] { FResult = 2; accept(); });
    connect(bt1, &QPushButton::clicked, this, [this] { FResult = 1; accept(); });
    connect(bt0, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
}

int TfrmZensurentabelleSpeichern::Execute(const QString &AFachName)
{
    setWindowTitle(QLatin1Char(' ') + (gProg ? gProg->PName : QString()));
    // The name searched for must stay the one given in the constructor, since findChild returns
    // null for an unknown name and the result is used at once.
    findChild<QPushButton *>(QStringLiteral("bt1"))->setText(QStringLiteral("Einzelfach \"") + AFachName +
                                                             QStringLiteral("\" speichern"));
    // Clears the choice of an earlier run, since one window can be executed repeatedly: a 2 from
    // last time must not survive into this one.
    FResult = -1;
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return -1;
    return FResult;
}

// ---------------------------------------------------------------- one entry for all

TfrmEintragAlleDaten::TfrmEintragAlleDaten(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEintragAlleDaten"));
    setWindowTitle(QStringLiteral(" Eintrag für alle Schüler"));
    auto *lay = new QVBoxLayout(this);
    lbFach = text(this, QString(), "lbFach");
    lay->addWidget(lbFach);
    lay->addWidget(text(this, QStringLiteral("Bei allen Zeugnissen in diesem Feld den folgenden Inhalt eintragen:")));
    eDaten = new QLineEdit(this);
    eDaten->setObjectName(QStringLiteral("eDaten"));
    lay->addWidget(eDaten);
    auto *row = new QHBoxLayout;
    auto *help = knopf(this, "btHilfe", QStringLiteral("Hilfe"));
    auto *ok = knopf(this, "btOK", QStringLiteral("Ausführen"));
    ok->setDefault(true);
    auto *cancel = knopf(this, "btCancel", QStringLiteral("Abbrechen"));
    row->addWidget(help);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(this, QStringLiteral("Eintrag für alle Schüler"),
                          QStringLiteral("Mit dieser Funktion können Sie sehr schnell Daten bei allen Schülern gleichzeitig "
                                         "in Zensuren- oder Datenfelder eintragen z.B. Eintragungen wie TE (=teilgenommen) "
                                         "oder NE (=nicht erteilt), die oft für die ganze Klasse gelten.<br><br><B>Achtung:<br>"
                                         "Nach dem Ausfüllen sind evtl. vorhandene frühere Eintrage bei allen Schülern "
                                         "gelöscht und durch den neuen Wert ersetzt.</B>"),
                          QStringLiteral("I"));
    });
    setMinimumWidth(420);
}

// Starts with the given text selected, so typing replaces it and Enter confirms it unchanged. The
// result is trimmed: " TE " comes back as "TE". A confirmed blank entry gives an empty string just
// as cancelling does, so the caller cannot tell the two apart by the result.
QString TfrmEintragAlleDaten::execute(const QString &fach, const QString &text)
{
    lbFach->setText(QStringLiteral("Fach: ") + fach);
    eDaten->setText(text);
    eDaten->selectAll();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return {};
    return eDaten->text().trimmed();
}

// ---------------------------------------------------------------- grade suffixes

TfrmZensurenlisteZusatz::TfrmZensurenlisteZusatz(Art art, QWidget *parent) : QDialog(parent), FArt(art)
{
    // One class serves two windows with the same widgets; Art, fixed at construction, selects the
    // object name, the title and the explanations here and the form of the subject line in
    // execute.
    const bool uebernehmen = art == Art::NotenUebernehmen;
    setObjectName(uebernehmen ? QStringLiteral("frmZensurenlisteNotenUebernehmen")
                              : QStringLiteral("frmZensurenlisteAddNotenZusatz"));
    setWindowTitle(uebernehmen ? QStringLiteral("Vornoten übernehmen") : QStringLiteral("Notenzusatz anfügen"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text(this, uebernehmen
                                  ? QStringLiteral("Bei allen Schülern der Klasse die Einträge aus dem letzten Halbjahr übernehmen")
                                  : QStringLiteral("Bei allen Schülern der Klasse an die Zensur den Notenzusatz anfügen.")));
    lbFach = text(this, QString(), "lbFach");
    QFont bold = lbFach->font();
    bold.setBold(true);
    lbFach->setFont(bold);
    lay->addWidget(lbFach);
    lay->addWidget(text(this, QStringLiteral("Notenzusatz")));
    eZusatzzeichen = new QComboBox(this);
    eZusatzzeichen->setObjectName(QStringLiteral("eZusatzzeichen"));
    eZusatzzeichen->setEditable(true);
    // The blank first entry means no suffix. The list only suggests, because the box is editable
    // and execute returns whatever text it holds.
    eZusatzzeichen->addItems({QString(), QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("*)"),
                              QStringLiteral("**)"), QStringLiteral("(1)"), QStringLiteral("(2)")});
    eZusatzzeichen->setToolTip(QStringLiteral("Notenzusatz,\r\nwird automatisch an die übernommene Note angefügt.\r\n\r\n"
                                              "Wählen Sie ein Zeichen aus der Liste oder geben Sie ein beliebiges Zeichen "
                                              "von Hand ein."));
    lay->addWidget(eZusatzzeichen);
    lay->addWidget(text(this, uebernehmen
                                  ? QStringLiteral("Dieses Zeichen kann als Kennzeichnung automatisch an die übernommene Note angefügt werden.")
                                  : QStringLiteral("Dieses Zeichen kann als Kennzeichnung automatisch an die Note angefügt werden.")));
    auto *box = new QDialogButtonBox(this);
    auto *ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
}

// aZusatzzeichen goes in as the suggestion and comes out as the answer; after a cancel it keeps
// the caller's value. The text is returned as typed, without the trimming TfrmEintragAlleDaten
// does.
bool TfrmZensurenlisteZusatz::execute(const QString &aFach, QString &aZusatzzeichen)
{
    lbFach->setText(FArt == Art::NotenUebernehmen ? aFach : QStringLiteral("Fach:   ") + aFach);
    eZusatzzeichen->setEditText(aZusatzzeichen);
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    aZusatzzeichen = eZusatzzeichen->currentText();
    return true;
}

// ---------------------------------------------------------------- clipboard staging

TfrmZensurenImportClipboard::TfrmZensurenImportClipboard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZensurenImportClipboard"));
    setWindowTitle(QStringLiteral(" Zensuren aus Zwischenablage importieren"));
    auto *lay = new QVBoxLayout(this);
    sg = new ui::StringGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(sg, 1);
    auto *row = new QHBoxLayout;
    auto *help = knopf(this, "btHilfe", QStringLiteral("Hilfe"));
    auto *paste = knopf(this, "btEinfuegen", QStringLiteral("Einfügen aus Zwischenablage"));
    auto *ok = knopf(this, "btUebernehmen", QStringLiteral("Übernehmen"));
    auto *cancel = knopf(this, "btCancel", QStringLiteral("Abbrechen"));
    row->addWidget(help);
    row->addWidget(paste);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(paste, &QPushButton::clicked, this, [this] { Einfuegen(QApplication::clipboard()->text()); });
    // A result of 0 also closes the window, because the user confirmed and there was just nothing
    // to change. A negative result, such as a declined question, keeps it open with the staged
    // cells in place.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Uebernehmen() >= 0)
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Zensuen aus Zwischenablage übernehmen"),
            QStringLiteral("In diesem Fenster können Sie Zensuren einzelner oder mehrerer Fächer, die in Tabellenform "
                           "vorliegen, über die Windows-Zwischenablage aus anderen Programmen übernehmen.<br><br>Kopieren "
                           "Sie die Daten im anderen Programm in die Zwischenablage, setzten Sie dann den Cursor in die "
                           "erste Zeile des betreffenden Faches und klicken Sie auf \"Einfügen\"<br><br>Nach Klick auf "
                           "\"Übernehmen\" werden die Daten in die Zensurentabelle des Zeugnisprogramms übernommen.<br><br>"
                           "(Die Reihenfolge der Schüler muss in beiden Tabellen übereinstimmen)"),
            QStringLiteral("I"));
    });
    connect(sg, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Daten aus Zwischenablage einfügen"), this,
                       [this] { Einfuegen(QApplication::clipboard()->text()); });
        menu.addAction(QStringLiteral("Tabelle löschen"), this, &TfrmZensurenImportClipboard::TabelleLoeschen);
        // The position of this signal refers to the viewport and not to the whole grid with its
        // headers, so the viewport has to do the conversion.
        menu.exec(sg->viewport()->mapToGlobal(pos));
    });
    resize(760, 520);
}

// Sets the staging grid up as a mirror of the table: one row for each card, one column for each
// key, plus a heading row and a name column. With 25 cards and 8 keys it is 26 by 9. The table is
// kept by address and stays set after the window closes, so it has to outlive every later
// Uebernehmen.
int TfrmZensurenImportClipboard::ExecuteImport(TZensurentabelle &tabelle)
{
    FTabelle = &tabelle;
    const QStringList keys = tabelle.Spaltenschluessel();
    ui::StringGridModel *m = sg->grid();
    m->setFixed(1, 1);
    m->setGridSize(1 + tabelle.Zeugnisanzahl(), 1 + int(keys.size()));
    for (int j = 0; j < keys.size(); ++j) {
        m->setCell(0, 1 + j, keys.at(j));
        m->setColumnEditor(1 + j, ui::StringGridModel::Editor::Line);
    }
    // Staging row 1 + i belongs to card i, whatever row the card has in the real table;
    // ZeileVonZeugnis bridges the two numberings so that the right name stands beside the row.
    // Uebernehmen relies on this order.
    for (int i = 0; i < tabelle.Zeugnisanzahl(); ++i)
        m->setCell(1 + i, 0, tabelle.Grid()->cell(tabelle.ZeileVonZeugnis(i), TZensurentabelle::NameSpalte));
    sg->setGridColumnWidth(0, 150);
    // Pasting starts at the staging cursor, so a start cell is chosen at once; without cards or
    // keys there is no cell to choose.
    if (m->gridRows() > 1 && m->gridCols() > 1)
        sg->setCurrentCell(1, 1);
    // The dialog code is ignored: FUebernommen keeps -1 unless Uebernehmen stores a count, so
    // cancelling and closing need no handling of their own.
    FUebernommen = -1;
    ui::Presenter::instance().execDialog(this);
    return FUebernommen;
}

bool TfrmZensurenImportClipboard::Einfuegen(const QString &text)
{
    // Text from another program: a table of at most this grid's size, nothing else.
    const QList<QStringList> zeilen = ui::fromTabText(text);
    // Text of nothing but tabs and line breaks counts as no table, even if it splits into rows.
    // The parsed rows serve just this test; the grid gets the raw text.
    if (text.trimmed().isEmpty() || zeilen.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Keine Daten"),
                          QStringLiteral("Die Zwischenablage enthält keine Tabelle, die eingefügt werden kann."),
                          QStringLiteral("I"));
        return false;
    }
    sg->pasteText(text);
    return true;
}

void TfrmZensurenImportClipboard::TabelleLoeschen()
{
    ui::StringGridModel *m = sg->grid();
    for (int r = m->fixedRows(); r < m->gridRows(); ++r)
        for (int c = m->fixedCols(); c < m->gridCols(); ++c)
            m->setCell(r, c, QString());
}

int TfrmZensurenImportClipboard::Uebernehmen()
{
    if (!FTabelle)
        return -1;
    if (ShowQuestionDialog(this, QStringLiteral("Zensuren in Zensurentabelle übernehmen"),
                           QStringLiteral("Die in dieser Tabelle eingefügten Zensuren werden in die Zensurentabelle des "
                                          "Zeugnisprogramms übernommen.<br><br>Leerfelder werden nicht beachtet."),
                           QStringLiteral("Übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return -1;
    QList<QStringList> zeilen;
    const ui::StringGridModel *m = sg->grid();
    // Row 0 and column 0 hold headings and names and are left out: zeilen[0][0] is staging cell
    // (1, 1), the first key of card 0. Blank cells and blank rows are passed along, since dropping
    // them would shift the marks that follow to another pupil or subject.
    for (int r = 1; r < m->gridRows(); ++r)
        zeilen << m->rowCells(r).mid(1);
    FUebernommen = FTabelle->Uebernehmen(zeilen);
    return FUebernommen;
}
