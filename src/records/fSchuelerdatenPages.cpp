// The pupil data window's pages as built: the controls bound to their columns,
// the main and additional data, lessons and groups, and the list pages with their
// toolbars and menus.

#include "records/fSchuelerdaten.h"

#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ScrollRow.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLAenderung.h"
#include "records/ZLRecordsRes.h"
#include "records/fGruppen.h"
#include "records/fSchueler_Suchen.h"
#include "records/fZLVideoCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an input field
// would then press one of them. Switching that off keeps Enter from starting a search, a deletion
// or a print. The hint may be empty, which means no tooltip.
QPushButton *topButton(QWidget *parent, const char *name, const QString &text,
                       const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}
} // namespace

// Creates an input field and registers it: in FBindings with its column and kind, in FLockable,
// and with controlChanged for its edits. With an empty column the binding and the length limits
// are left out, but the field is still lockable and still reports changes.
QLineEdit *TfrmSchuelerdaten::edit(const char *name, Kind kind, const QString &column, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (!column.isEmpty()) {
        FBindings.append({e, column, kind});
        // The limit comes from the table definition, so a text cannot be typed longer than its
        // column. Without a definition, or for a column that is not VarChar, no limit is set here.
        if (const db::TableDef *def = TableDefinition(QStringLiteral("Schueler")))
            if (const db::ColumnDef *col = def->column(column);
                col && col->type == db::ColumnType::VarChar && col->size > 0)
                e->setMaxLength(col->size);
        // Nine digits reach at most 999,999,999, which still fits a 32-bit integer; ten digits
        // might not.
        if (kind == Kind::Number)
            e->setMaxLength(9);
        // Ten characters are just enough for a date such as 05.03.2010.
        if (kind == Kind::Date)
            e->setMaxLength(10);
    }
    FLockable << e;
    // textChanged, unlike textEdited, also fires when the program calls setText. The pickers
    // depend on this: a value they put into the field is reported like a typed one.
    connect(e, &QLineEdit::textChanged, this, [this, e] { controlChanged(e); });
    return e;
}

// The counterpart of edit for selection fields. The column must not be empty here, because the
// binding is added without a test.
QComboBox *TfrmSchuelerdaten::combo(const char *name, const QString &column, QWidget *parent, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    // Only an editable box has a line edit; for the others lineEdit() returns null. The limit
    // applies to any column type with a size, not just VarChar.
    if (editable)
        if (const db::TableDef *def = TableDefinition(QStringLiteral("Schueler")))
            if (const db::ColumnDef *col = def->column(column); col && col->size > 0)
                c->lineEdit()->setMaxLength(col->size);
    // Stufe is the one combo column bound as a number; the others are bound as text.
    FBindings.append({c, column, column == QLatin1String("Stufe") ? Kind::Number : Kind::Text});
    FLockable << c;
    // Fires for a choice from the list, for typing, and also when the program fills an empty box
    // and its first item becomes current.
    connect(c, &QComboBox::currentTextChanged, this, [this, c] { controlChanged(c); });
    return c;
}

// Creates a check box bound to a column. A ShowOnly box is disabled for good: it is bound, so that
// it can display its column, but it is kept out of FLockable, where it would be handled like the
// boxes the user may change.
QCheckBox *TfrmSchuelerdaten::check(const char *name, const QString &text, const QString &column, Kind kind,
                                    QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    FBindings.append({c, column, kind});
    if (kind != Kind::ShowOnly)
        FLockable << c;
    else
        c->setEnabled(false);
    connect(c, &QCheckBox::toggled, this, [this, c] { controlChanged(c); });
    return c;
}

// Creates the "..." button that opens the selection dialog of a category for one field. The field
// must already exist, since its pointer is captured here and used at each click.
QToolButton *TfrmSchuelerdaten::picker(const char *name, const QString &hint, const QString &kategorie,
                                       QLineEdit *field, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    FLockable << b;
    connect(b, &QToolButton::clicked, this, [this, kategorie, field] {
        // The nationality button serves two fields through a single dialog, so eStaat1 is treated
        // specially. Both values are joined with a comma and split again afterwards: "DE,TR" puts
        // DE into eStaat1 and TR into eStaat2, and a third code would be dropped.
        const bool staat = field == eStaat1;
        const QString current = staat ? eStaat1->text() + QLatin1Char(',') + eStaat2->text() : field->text();
        const QString result = DLGAuswahldatenToString(kategorie, current, true);
        // An unchanged result and the marker {EMPTY} leave the field alone, so no change is
        // reported. In read-only mode the dialog can be opened to look things up, but its result
        // is discarded.
        if (result == current || result == QLatin1String("{EMPTY}") || (gProg && gProg->ReadOnly))
            return;
        if (staat) {
            eStaat1->setText(GetToken(result, QLatin1Char(','), 1));
            eStaat2->setText(GetToken(result, QLatin1Char(','), 2));
        } else {
            // Setting the text fires textChanged, so controlChanged learns of the choice without a
            // call from here.
            field->setText(result);
        }
    });
    return b;
}

// Builds the header row and the pages first and connects the window's commands last. The entries
// of services() have to be set before this runs, because several buttons and menus on the list
// pages take their enabled state from them once, here. The connection is kept as a reference and
// must outlive the window.
TfrmSchuelerdaten::TfrmSchuelerdaten(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmSchuelerdaten"));
    // Lets the window receive files dropped on it, which the picture menu and the help text for
    // the documents tell the user about.
    setAcceptDrops(true);
    resize(900, 640);
    auto *v = new QVBoxLayout(this);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAutoFillBackground(true);
    auto *top = new QHBoxLayout(pnTop);
    lbName = ZLTitleLabel(QString(), QStringLiteral("lbName"), 1.4, pnTop);
    lbSNR = new QLabel(pnTop);
    lbSNR->setObjectName(QStringLiteral("lbSNR"));
    lbInfo = new QLabel(pnTop);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    // Plain text keeps a label from interpreting characters such as < or & in the data as markup.
    lbInfo->setTextFormat(Qt::PlainText);
    // The list's lock symbol: a lock character needs a font that has it.
    imgLock = new QLabel(pnTop);
    imgLock->setPixmap(ui::themeIcon(QStringLiteral("object-locked")).pixmap(20, 20));
    imgLock->setObjectName(QStringLiteral("imgLock"));
    imgLock->setToolTip(QStringLiteral("Schüler gesperrt - Daten können nicht verändert werden"));
    btSuchen = topButton(pnTop, "btSuchen", QStringLiteral("Suchen"), QStringLiteral("Schüler suchen [F7]"));
    btPrior = topButton(pnTop, "btPrior", QStringLiteral("◀"));
    btNext = topButton(pnTop, "btNext", QStringLiteral("▶"));
    btNeu = topButton(pnTop, "btNeu", QStringLiteral("Neu"), QStringLiteral("Neuen Schüler einfügen"));
    btLoeschen = topButton(pnTop, "btLoeschen", QStringLiteral("Löschen"), QStringLiteral("Schüler löschen"));
    btSpeichern =
        topButton(pnTop, "btSpeichern", QStringLiteral("Speichern"), QStringLiteral("Daten speichern"));
    btAbbrechen =
        topButton(pnTop, "btAbbrechen", QStringLiteral("Abbrechen"), QStringLiteral("Eingabe abbrechen"));
    btSchliessen = topButton(pnTop, "btSchliessen", QStringLiteral(" Schließen"));
    // On a narrow screen the pupil's row scrolls sideways; the commands stay in sight.
    auto *schueler = new ui::ScrollRow(pnTop);
    schueler->setObjectName(QStringLiteral("pnSchueler"));
    for (QWidget *w : std::initializer_list<QWidget *>{lbName, lbSNR, lbInfo, imgLock})
        schueler->row()->addWidget(w);
    schueler->row()->addStretch();
    top->addWidget(schueler, 1);
    // These stand outside the scrolling row, so they keep their place however long the name and
    // the information become.
    for (QPushButton *b :
         {btSuchen, btPrior, btNext, btNeu, btLoeschen, btSpeichern, btAbbrechen, btSchliessen})
        top->addWidget(b);
    v->addWidget(pnTop);

    pcSeiten = new QTabWidget(this);
    pcSeiten->setObjectName(QStringLiteral("pcSeiten"));
    // The pages are created without a parent; addTab hands them over to the tab widget, which then
    // owns them.
    auto *haupt = new QWidget;
    haupt->setObjectName(QStringLiteral("tbsHauptdaten"));
    auto *zusatz = new QWidget;
    zusatz->setObjectName(QStringLiteral("tbsZusatzdaten"));
    auto *unterricht = new QWidget;
    unterricht->setObjectName(QStringLiteral("tbsUnterricht"));
    buildHauptdaten(haupt);
    buildZusatzdaten(zusatz);
    buildUnterricht(unterricht);
    pcSeiten->addTab(haupt, QStringLiteral("Hauptdaten"));
    pcSeiten->addTab(zusatz, QStringLiteral("Zusatzdaten"));
    pcSeiten->addTab(unterricht, QStringLiteral("Unterricht"));
    // Adds its three tabs itself, so it has to follow the three addTab calls above. The tab order
    // matters, because pages are addressed by position, as with Hauptdaten in the search below.
    buildListen();
    v->addWidget(pcSeiten, 1);

    // A negative ID means that nobody was chosen. AskSave comes only after a choice, so a
    // cancelled search never asks about unsaved entries; if AskSave returns false, the current
    // pupil stays. FPID has to be set before LoadData, which takes no argument.
    connect(btSuchen, &QPushButton::clicked, this, [this] {
        const int id = TfrmSchuelerSuchen(FDB, this).execute();
        if (id >= 0 && AskSave()) {
            FPID = id;
            LoadData();
            pcSeiten->setCurrentIndex(Hauptdaten);
        }
    });
    connect(btPrior, &QPushButton::clicked, this, &TfrmSchuelerdaten::Prior);
    connect(btNext, &QPushButton::clicked, this, &TfrmSchuelerdaten::Next);
    connect(btNeu, &QPushButton::clicked, this, &TfrmSchuelerdaten::NewSchueler);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmSchuelerdaten::DeleteSchueler);
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmSchuelerdaten::SaveData);
    connect(btAbbrechen, &QPushButton::clicked, this, &TfrmSchuelerdaten::Cancel);
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::close);
    // Connected only after all tabs are in place: adding the first tab to an empty QTabWidget
    // already emits currentChanged, and RefreshView would then run in a half-built window.
    connect(pcSeiten, &QTabWidget::currentChanged, this, &TfrmSchuelerdaten::RefreshView);
    // Filling controls during construction can already report changes, so the window is set to
    // "unchanged" as the last step.
    setMDataChanged(false);
}

// Creates the controls first and then places them in one shared grid. The left half uses columns 0
// to 2 and counts its rows with r, the right half uses columns 3 and 4 and counts with q. The
// picture menu and the group commands are connected at the end.
void TfrmSchuelerdaten::buildHauptdaten(QWidget *page)
{
    auto *g = new QGridLayout(page);
    auto label = [&](const QString &t, int r, int c) { g->addWidget(new QLabel(t, page), r, c); };
    eSNR = edit("eSNR", Kind::Number, QStringLiteral("SNR"), page);
    eName = edit("eName", Kind::Text, QStringLiteral("Name"), page);
    eVorname = edit("eVorname", Kind::Text, QStringLiteral("Vorname"), page);
    cbGeschlecht = combo("cbGeschlecht", QStringLiteral("Geschlecht"), page, false);
    // The first item added to an empty box becomes current, so M is selected and controlChanged
    // already runs while the page is being built.
    cbGeschlecht->addItems({QStringLiteral("M"), QStringLiteral("W")});
    eGeburtsdatum = edit("eGeburtsdatum", Kind::Date, QStringLiteral("Geburtsdatum"), page);
    auto *eGeburtsort = edit("eGeburtsort", Kind::Text, QStringLiteral("Geburtsort"), page);
    eStaat1 = edit("eStaat1", Kind::Upper, QStringLiteral("Staat"), page);
    eStaat2 = edit("eStaat2", Kind::Upper, QStringLiteral("Staat2"), page);
    // Only eStaat1 is passed; picker recognises it and handles eStaat2 along with it. Both fields
    // must therefore be created before this call.
    auto *btStaat =
        picker("btStaat", QStringLiteral("Staat auswählen"), QStringLiteral("STAAT"), eStaat1, page);
    // The box labelled Konfession shows the column Religion. The religion lessons have a column of
    // their own, Religionsunterricht, on the lessons page.
    cbKonfession = combo("cbKonfession", QStringLiteral("Religion"), page);
    eStrasse = edit("eStrasse", Kind::Text, QStringLiteral("Strasse"), page);
    // The empty column keeps this field out of FBindings, so it is not tied to a column of the
    // table. It is hidden as well; the visible street field is labelled for street and number
    // together.
    eHausNr = edit("eHausNr", Kind::Text, QString(), page);
    eHausNr->hide();
    ePLZ = edit("ePLZ", Kind::Text, QStringLiteral("PLZ"), page);
    eOrt = edit("eOrt", Kind::Text, QStringLiteral("Ort"), page);
    auto *eOrtsteil = edit("eOrtsteil", Kind::Text, QStringLiteral("Ortsteil"), page);
    auto *eTelefon1 = edit("eTelefon1", Kind::Text, QStringLiteral("Telefon"), page);
    auto *eTelefon2 = edit("eTelefon2", Kind::Text, QStringLiteral("Telefon2"), page);
    auto *eFax = edit("eFax", Kind::Text, QStringLiteral("Fax"), page);
    auto *eMail = edit("eMail", Kind::Text, QStringLiteral("EMail"), page);
    cbSchulform = combo("cbSchulform", QStringLiteral("Schulform"), page);
    cbStufe = combo("cbStufe", QStringLiteral("Stufe"), page);
    cbKlasse = combo("cbKlasse", QStringLiteral("Klasse"), page);
    lbGruppe = new QLabel(page);
    lbGruppe->setObjectName(QStringLiteral("lbGruppe"));
    // The guardians' names are made without edit(), so they have no binding, are not in FLockable
    // and report no changes. They are for display only; the button below them opens the guardians'
    // data.
    eEB1Name = new QLineEdit(page);
    eEB1Name->setObjectName(QStringLiteral("eEB1Name"));
    eEB1Name->setEnabled(false);
    eEB2Name = new QLineEdit(page);
    eEB2Name->setObjectName(QStringLiteral("eEB2Name"));
    eEB2Name->setEnabled(false);

    int r = 0;
    label(QStringLiteral("Schüler-Nr."), r, 0);
    g->addWidget(eSNR, r, 1);
    lbAlter = new QLabel(page);
    lbAlter->setObjectName(QStringLiteral("lbAlter"));
    g->addWidget(lbAlter, r, 2);
    // The increment comes first and the field follows with the same r, so a label and its field
    // share a row. A new line needs one ++r in its label call and none in the calls after it.
    label(QStringLiteral("Name"), ++r, 0);
    g->addWidget(eName, r, 1, 1, 2);
    label(QStringLiteral("Vorname"), ++r, 0);
    g->addWidget(eVorname, r, 1, 1, 2);
    label(QStringLiteral("Geschlecht"), ++r, 0);
    g->addWidget(cbGeschlecht, r, 1);
    label(QStringLiteral("Geb."), ++r, 0);
    g->addWidget(eGeburtsdatum, r, 1);
    g->addWidget(eGeburtsort, r, 2);
    label(QStringLiteral("Staat"), ++r, 0);
    auto *staat = new QHBoxLayout;
    staat->addWidget(eStaat1);
    staat->addWidget(eStaat2);
    staat->addWidget(btStaat);
    g->addLayout(staat, r, 1);
    label(QStringLiteral("Konfession"), ++r, 0);
    g->addWidget(cbKonfession, r, 1);
    label(QStringLiteral("Straße / Nr."), ++r, 0);
    g->addWidget(eStrasse, r, 1, 1, 2);
    label(QStringLiteral("PLZ / Ort"), ++r, 0);
    g->addWidget(ePLZ, r, 1);
    g->addWidget(eOrt, r, 2);
    label(QStringLiteral("Ortsteil"), ++r, 0);
    g->addWidget(eOrtsteil, r, 1, 1, 2);
    label(QStringLiteral("Telefon 1"), ++r, 0);
    g->addWidget(eTelefon1, r, 1);
    g->addWidget(eTelefon2, r, 2);
    label(QStringLiteral("Fax"), ++r, 0);
    g->addWidget(eFax, r, 1);
    label(QStringLiteral("E-Mail"), ++r, 0);
    g->addWidget(eMail, r, 1, 1, 2);

    // Right column: school data, photo, guardians, groups.
    int q = 0;
    g->addWidget(new QLabel(QStringLiteral("Schulform"), page), q, 3);
    g->addWidget(cbSchulform, q, 4);
    g->addWidget(new QLabel(QStringLiteral("Jahrgangsstufe"), page), ++q, 3);
    g->addWidget(cbStufe, q, 4);
    g->addWidget(lbGruppe, ++q, 3);
    g->addWidget(cbKlasse, q, 4);
    lbHauptdatenInfozeile = new QLabel(page);
    lbHauptdatenInfozeile->setObjectName(QStringLiteral("lbHauptdatenInfozeile"));
    // Plain text, so that the information line shows its characters as they are.
    lbHauptdatenInfozeile->setTextFormat(Qt::PlainText);
    g->addWidget(lbHauptdatenInfozeile, ++q, 3, 1, 2);
    Bild = new QLabel(page);
    Bild->setObjectName(QStringLiteral("Bild"));
    Bild->setFixedSize(124, 160);
    Bild->setAlignment(Qt::AlignCenter);
    Bild->setStyleSheet(QStringLiteral("background: white; border: 1px solid #aaa"));
    Bild->setContextMenuPolicy(Qt::CustomContextMenu);
    // The picture starts in row 4 and spans five rows, 4 to 8, so that its height does not stretch
    // a single row of the left half.
    g->addWidget(Bild, ++q, 4, 5, 1, Qt::AlignRight | Qt::AlignTop);
    auto *btFoto = new QToolButton(page);
    btFoto->setObjectName(QStringLiteral("btFotoInsert"));
    btFoto->setText(QStringLiteral("Foto"));
    g->addWidget(btFoto, q, 3, Qt::AlignTop);
    // Skips the rows covered by the picture: q goes from 4 to 9, and the next ++q places the
    // guardians in row 10. A different row span needs a different step here.
    q += 5;
    g->addWidget(new QLabel(QStringLiteral("Erziehungsberechtigte"), page), ++q, 3);
    g->addWidget(eEB1Name, q, 4);
    g->addWidget(eEB2Name, ++q, 4);
    btEBDaten = topButton(page, "btEBDaten", QStringLiteral("Erziehungsberechtigte..."),
                          QStringLiteral("Weitere Daten der Erziehungsberechtigten anzeigen"));
    g->addWidget(btEBDaten, ++q, 4);
    auto *gruppen = new QHBoxLayout;
    lbxGruppenliste = new QListWidget(page);
    lbxGruppenliste->setObjectName(QStringLiteral("lbxGruppenliste"));
    lbxGruppenliste->setToolTip(QStringLiteral("Schüler gehört zu diesen Gruppen"));
    lbxGruppenliste->setMaximumHeight(70);
    btGruppen = new QToolButton(page);
    btGruppen->setObjectName(QStringLiteral("btGruppen"));
    btGruppen->setText(QStringLiteral("+"));
    btGruppen->setToolTip(QStringLiteral("Gruppe auswählen"));
    // This button is not made by picker, so it has to be added to the lockable controls by hand.
    FLockable << btGruppen;
    gruppen->addWidget(lbxGruppenliste, 1);
    gruppen->addWidget(btGruppen);
    lbGruppenliste = new QLabel(QStringLiteral("Gruppe(n)"), page);
    lbGruppenliste->setObjectName(QStringLiteral("lbGruppenliste"));
    g->addWidget(lbGruppenliste, ++q, 3);
    g->addLayout(gruppen, q, 4);
    auto *tools = new QHBoxLayout;
    btClipBoard = topButton(
        page, "btClipBoard", QStringLiteral("Anschrift kopieren"),
        QStringLiteral("Anschrift in Zwischenablage kopieren\r\n\r\nIn anderen Programmen können Sie die "
                       "Daten durch Drücken von STRG+C einfügen"));
    btKarteikarte = topButton(page, "btKarteikarte", QStringLiteral("Personalbogen"),
                              QStringLiteral("Personalbogen drucken"));
    lbKopiert = new QLabel(QStringLiteral("Anschrift in Zwischenablage kopiert"), page);
    lbKopiert->setObjectName(QStringLiteral("lbKopiert"));
    // Hidden from the start, because the text reports a copy that has not been made yet.
    lbKopiert->hide();
    tools->addWidget(btClipBoard);
    tools->addWidget(btKarteikarte);
    tools->addWidget(lbKopiert);
    tools->addStretch();
    g->addLayout(tools, ++r, 0, 1, 5);
    // The stretch goes to the row below both halves, so spare height collects at the bottom
    // instead of spreading the fields. The two row counters run independently, hence the maximum.
    g->setRowStretch(std::max(r, q) + 1, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(4, 1);

    // The window owns the menu, which is used by both the picture's context menu and the photo
    // button.
    pmnuBild = new QMenu(this);
    pmnuBild->setObjectName(QStringLiteral("pmnuBild"));
    QAction *acDatei = pmnuBild->addAction(QStringLiteral("Bilddatei einfügen..."), this, [this] {
        // Repeats the test that disables the entry when the menu opens, so the file dialog does
        // not appear in read-only mode.
        if (gProg && gProg->ReadOnly)
            return;
        const QString file = ui::Presenter::instance().openFileName(
            this, {QStringLiteral("Bilddatei auswählen"), QString(),
                   QStringLiteral("Bilddateien (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff)")});
        // An empty name means that the file dialog was cancelled.
        if (!file.isEmpty())
            BildAusDatei(file);
    });
    pmnuBild->addAction(QStringLiteral("Bild von Webcam aufnehmen..."), this, [this] {
        TfrmZLVideoCapture cap(this);
        // Only a picture the user confirmed is passed on; otherwise the present one stays.
        if (cap.execute())
            BildEinfuegen(cap.ABild);
    });
    pmnuBild->addSeparator();
    QAction *acLoeschen =
        pmnuBild->addAction(QStringLiteral("Bild löschen"), this, &TfrmSchuelerdaten::BildLoeschen);
    QAction *acSpeichern = pmnuBild->addAction(QStringLiteral("Bild speichern unter..."), this,
                                               &TfrmSchuelerdaten::BildSpeichernUnter);
    pmnuBild->addSeparator();
    pmnuBild->addAction(QStringLiteral("-->  Grafikdatei per Drag and Drop in das Bildfeld ziehen"))
        ->setEnabled(false);
    // The state is worked out at each opening, because the picture changes with the pupil.
    // Deleting and saving need a picture, inserting a file needs write access. The action pointers
    // are captured by value, since the local variables are gone by the time the menu opens.
    connect(pmnuBild, &QMenu::aboutToShow, this, [=, this] {
        acLoeschen->setEnabled(!FBild.isNull());
        acSpeichern->setEnabled(!FBild.isNull());
        acDatei->setEnabled(!(gProg && gProg->ReadOnly));
    });
    // For a locked pupil the menu does not open at all, so saving the picture to a file is not
    // offered there either. Both ways of opening it place the menu at the same spot inside the
    // picture.
    auto openMenu = [this] {
        if (!FLocked)
            pmnuBild->popup(Bild->mapToGlobal(QPoint(30, 40)));
    };
    connect(Bild, &QWidget::customContextMenuRequested, this, openMenu);
    connect(btFoto, &QToolButton::clicked, this, openMenu);
    FLockable << btFoto;

    connect(btEBDaten, &QPushButton::clicked, this, &TfrmSchuelerdaten::Guardians);
    connect(btClipBoard, &QPushButton::clicked, this, &TfrmSchuelerdaten::CopyAddress);
    // The print function gets only the pupil's ID and not the entries in the window, so AskSave
    // first gives the user the chance to store them. If AskSave returns false, nothing is printed.
    connect(btKarteikarte, &QPushButton::clicked, this, [this] {
        if (AskSave() && services().PrintKarteikarte)
            services().PrintKarteikarte(this, FPID);
    });
    connect(btGruppen, &QToolButton::clicked, this, [this] {
        // Membership is stored under the pupil's ID, so a new pupil without one cannot join a
        // group yet.
        if (FPID < 0 || !ZLMayChange())
            return;
        const int gid = GruppeAuswaehlen(this, FDB);
        // A negative ID means that no group was chosen.
        if (gid < 0)
            return;
        TMitgliedAufnahme a = TMitgliedAufnahme::Aufgenommen;
        try {
            // The window's lock holds here as on its other writes: one set meanwhile refuses.
            a = GruppeMitgliedAdd(FDB, FPID, gid, true);
        } catch (const db::Error &e) {
            // A lost connection was said when it was met, with the offer to connect again.
            if (!VerbindungVerloren(e))
                ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
            return;
        }
        // An empty reason means that there is nothing to report. The message does not end the
        // function: the list below is reloaded after a refusal too, so it shows the groups as they
        // are stored now.
        if (const QString grund = GruppeMitgliedGrund(a); !grund.isEmpty())
            ShowMessageDialog(this, QStringLiteral("Nicht zur Gruppe hinzugef\u00FCgt"), grund, QStringLiteral("W"));
        loadGruppen();
    });
    lbxGruppenliste->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew at each right click, so its entries match the current selection and
    // lock. It can live on the stack because exec returns only after it has closed.
    connect(lbxGruppenliste, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu m(this);
        const bool selected = lbxGruppenliste->currentItem() != nullptr;
        // Runs the "+" button's own handler instead of repeating its checks. click() does nothing
        // on a disabled button.
        m.addAction(QStringLiteral("Schüler zu Gruppe hinzufügen"), btGruppen, &QToolButton::click)
            ->setEnabled(!FLocked);
        // The group is found through the text of the selected item, so the list must show the bare
        // group name. The entry has to be disabled without a selection, because the handler uses
        // currentItem() without a null test. The list is reloaded only if the removal reports
        // success.
        m.addAction(QStringLiteral("Schüler aus Gruppe entfernen"), this, [this] {
             const int gid = GetGruppeID(FDB, lbxGruppenliste->currentItem()->text());
             if (ZLMayChange() && GruppeMitgliedDelete(FDB, FPID, gid, this))
                 loadGruppen();
         })->setEnabled(selected && !FLocked);
        // Printing changes nothing, so a selected group is enough and the pupil's lock does not
        // matter.
        m.addAction(QStringLiteral("Gruppenliste"), this, [this] {
             PrintGruppenliste(FDB, GetGruppeID(FDB, lbxGruppenliste->currentItem()->text()), this);
         })->setEnabled(selected);
        m.exec(lbxGruppenliste->viewport()->mapToGlobal(p));
    });
}

// Lays out the additional data in four columns, two pairs of label and field per row, followed by
// the check boxes three to a row.
void TfrmSchuelerdaten::buildZusatzdaten(QWidget *page)
{
    auto *g = new QGridLayout(page);
    auto *eBemerkungen = new QPlainTextEdit(page);
    eBemerkungen->setObjectName(QStringLiteral("eBemerkungen"));
    // There is no helper for a multi-line field, so the three steps that edit() does are repeated
    // here: binding, lock list, change signal. Without the last one, edits to the remarks would go
    // unnoticed.
    FBindings.append({eBemerkungen, QStringLiteral("Bemerkung"), Kind::Memo});
    FLockable << eBemerkungen;
    connect(eBemerkungen, &QPlainTextEdit::textChanged, this,
            [this, eBemerkungen] { controlChanged(eBemerkungen); });
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Bemerkungen"), page), r, 0);
    g->addWidget(eBemerkungen, r, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Zugang"), page), ++r, 0);
    g->addWidget(edit("eZugangdatum", Kind::Date, QStringLiteral("Zugangdatum"), page), r, 1);
    g->addWidget(new QLabel(QStringLiteral("von"), page), r, 2);
    g->addWidget(combo("cbZugangVon", QStringLiteral("Zugangschule"), page), r, 3);
    g->addWidget(new QLabel(QStringLiteral("Abgang"), page), ++r, 0);
    g->addWidget(edit("eAbgangdatum", Kind::Date, QStringLiteral("Abgangdatum"), page), r, 1);
    g->addWidget(new QLabel(QStringLiteral("nach"), page), r, 2);
    cbAbgangNach = combo("cbAbgangNach", QStringLiteral("Abgangschule"), page);
    g->addWidget(cbAbgangNach, r, 3);
    g->addWidget(new QLabel(QStringLiteral("Einschuljahr"), page), ++r, 0);
    g->addWidget(edit("eEinschuljahr", Kind::Number, QStringLiteral("Einschuljahr"), page), r, 1);
    g->addWidget(new QLabel(QStringLiteral("Schule"), page), r, 2);
    g->addWidget(edit("eEinschulschule", Kind::Text, QStringLiteral("Einschulschule"), page), r, 3);
    // Made as labels without a binding, this one and lbSchulempfehlung below show information and
    // take no input.
    lbSchulbesuchsjahr = new QLabel(page);
    lbSchulbesuchsjahr->setObjectName(QStringLiteral("lbSchulbesuchsjahr"));
    g->addWidget(lbSchulbesuchsjahr, ++r, 1);
    g->addWidget(new QLabel(QStringLiteral("Abschluss"), page), ++r, 0);
    cbAbschluss = combo("cbAbschluss", QStringLiteral("Abschluss"), page);
    g->addWidget(cbAbschluss, r, 1);
    g->addWidget(new QLabel(QStringLiteral("SE"), page), r, 2);
    lbSchulempfehlung = new QLabel(page);
    lbSchulempfehlung->setObjectName(QStringLiteral("lbSchulempfehlung"));
    g->addWidget(lbSchulempfehlung, r, 3);
    // The order in this list is the order on the page. The three ShowOnly boxes come last and so
    // fill a row of their own.
    const QList<std::tuple<const char *, QString, QString, Kind>> boxes = {
        {"cbxMIK", QStringLiteral(" Inklusion"), QStringLiteral("MIK"), Kind::Bool},
        {"cbxMHBG", QStringLiteral(" Hochbegabt"), QStringLiteral("MHBG"), Kind::Bool},
        {"cbxMVorklasse", QStringLiteral(" Vorklasse"), QStringLiteral("MVorklasse"), Kind::Bool},
        {"cbxMFahrschueler", QStringLiteral(" Fahrschüler"), QStringLiteral("MFahrschueler"), Kind::Bool},
        {"cbxMSprachlernklasse", QStringLiteral(" Sprachlernklasse"), QStringLiteral("MSprachlernklasse"),
         Kind::Bool},
        {"cbxMRueckstellung", QStringLiteral(" Rückstellung"), QStringLiteral("MRueckstellung"), Kind::Bool},
        {"cbxMImpfnachweis", QStringLiteral(" Impfnachweis"), QStringLiteral("MImpfnachweis"),
         Kind::ShowOnly},
        {"cbxMFotoerlaubnis", QStringLiteral(" Fotoerlaubnis"), QStringLiteral("MFotoerlaubnis"),
         Kind::ShowOnly},
        {"cbxMMittagessen", QStringLiteral(" Mittagessen"), QStringLiteral("MMittagessen"), Kind::ShowOnly}};
    int i = 0;
    for (const auto &[name, text, column, kind] : boxes) {
        // Three boxes go into each row, in columns 1 to 3. With r at 5, the box with i = 4 lands
        // in row 5 + 1 + 4 / 3 = 7 and column 4 % 3 + 1 = 2.
        g->addWidget(check(name, text, column, kind, page), r + 1 + i / 3, i % 3 + 1);
        ++i;
    }
    // Row 0 holds the remarks, so spare height goes to them and the single-line fields stay
    // compact.
    g->setRowStretch(0, 1);
}

// Builds the lessons page from top to bottom with one row counter. The fields for coded lists are
// generated from a table further down, each with a picker for its category.
void TfrmSchuelerdaten::buildUnterricht(QWidget *page)
{
    auto *g = new QGridLayout(page);
    int r = 0;
    eAusbildungsberuf = edit("eAusbildungsberuf", Kind::Text, QStringLiteral("Ausbildungsberuf"), page);
    lbAusbildungsberuf = new QLabel(page);
    lbAusbildungsberuf->setObjectName(QStringLiteral("lbAusbildungsberuf"));
    g->addWidget(new QLabel(QStringLiteral("Ausbildungsberuf / Studien- / Bildungsgang"), page), r, 0);
    g->addWidget(eAusbildungsberuf, r, 1);
    // The picker offers the category BERUF, the same one used to turn this code into text when the
    // data is copied into a report card.
    g->addWidget(picker("btAusbildungsberuf", QString(), QStringLiteral("BERUF"), eAusbildungsberuf, page), r,
                 2);
    g->addWidget(lbAusbildungsberuf, r, 3);
    g->addWidget(new QLabel(QStringLiteral(" Ausbildungsbetrieb"), page), ++r, 0);
    g->addWidget(edit("eAusbildungsbetrieb", Kind::Text, QStringLiteral("Ausbildungsbetrieb"), page), r, 1, 1,
                 3);
    cbKlassenlehrer = combo("cbKlassenlehrer", QStringLiteral("Klassenlehrer"), page);
    cbBetreuer = combo("cbBetreuer", QStringLiteral("Betreuer"), page);
    g->addWidget(new QLabel(QStringLiteral("Klassenlehrer"), page), ++r, 0);
    g->addWidget(cbKlassenlehrer, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Betreuer"), page), r, 2);
    g->addWidget(cbBetreuer, r, 3);
    cbProfil = combo("cbProfil", QStringLiteral("Profil"), page);
    cbGruppe = combo("cbGruppe", QStringLiteral("Gruppe"), page);
    g->addWidget(new QLabel(QStringLiteral("Schwerpunkt / Profil"), page), ++r, 0);
    g->addWidget(cbProfil, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Gruppe"), page), r, 2);
    g->addWidget(cbGruppe, r, 3);
    g->addWidget(
        check("cbxNV", QStringLiteral(" Nicht versetzt (NV)"), QStringLiteral("NV"), Kind::Bool, page), ++r,
        1);
    cbReligionsunterricht = combo("cbReligionsunterricht", QStringLiteral("Religionsunterricht"), page);
    lbReligion = new QLabel(page);
    lbReligion->setObjectName(QStringLiteral("lbReligion"));
    g->addWidget(new QLabel(QStringLiteral(" Religionsunterricht"), page), ++r, 0);
    g->addWidget(cbReligionsunterricht, r, 1);
    g->addWidget(new QLabel(QStringLiteral(" Religion"), page), r, 2);
    g->addWidget(lbReligion, r, 3);
    // Each entry holds the field's object name, the button's object name, the label, the column
    // and the picker's category. Column and category are separate because they can differ:
    // Muttersprache is chosen from HS and Ganztagsangebote from GTA. The report card looks up FS,
    // HS, WPF, WF and AG under the same categories, so a change here has to be matched there.
    const QList<std::tuple<const char *, const char *, QString, QString, QString>> pickers = {
        {"eFremdsprachen", "btFremdsprache", QStringLiteral(" Fremdsprachen (FS)"),
         QStringLiteral("Fremdsprachen"), QStringLiteral("FS")},
        {"eHerkunftssprache", "btMuttersprache", QStringLiteral("Herkunftssprache"),
         QStringLiteral("Muttersprache"), QStringLiteral("HS")},
        {"eWPF", "btWPF", QStringLiteral(" Wahlpflichtfächer (WPF)"), QStringLiteral("WPF"),
         QStringLiteral("WPF")},
        {"eWF", "btWF", QStringLiteral(" Wahlfächer (WF)"), QStringLiteral("WF"), QStringLiteral("WF")},
        {"eAG", "btAG", QStringLiteral(" AG / Gruppe"), QStringLiteral("AG"), QStringLiteral("AG")},
        {"eFU", "btFU", QStringLiteral(" Förderunterricht"), QStringLiteral("FU"), QStringLiteral("FU")},
        {"eGanztagsangebote", "btGanztagsangebote", QStringLiteral(" Ganztagsangebote"),
         QStringLiteral("Ganztagsangebote"), QStringLiteral("GTA")}};
    for (const auto &[ename, bname, text, column, kategorie] : pickers) {
        // The field comes first, because the picker in the same row needs its pointer.
        QLineEdit *e = edit(ename, Kind::Text, column, page);
        g->addWidget(new QLabel(text, page), ++r, 0);
        g->addWidget(e, r, 1, 1, 2);
        g->addWidget(picker(bname,
                            kategorie == QLatin1String("FS") ? QStringLiteral("Fremdsprachen auswählen")
                                                             : QStringLiteral("Fächer auswählen"),
                            kategorie, e, page),
                     r, 3, Qt::AlignLeft);
    }
    g->addWidget(new QLabel(QStringLiteral(" Fachleistungskurse"), page), ++r, 0);
    auto *kurse = new QHBoxLayout;
    // Only the column names are listed; the visible label is cut from them below, so a new entry
    // has to begin with "Kurs".
    const QList<QPair<const char *, QString>> kursNamen = {{"cbKursDE", QStringLiteral("KursDE")},
                                                           {"cbKursMA", QStringLiteral("KursMA")},
                                                           {"cbKursFS1", QStringLiteral("KursFS1")},
                                                           {"cbKursFS2", QStringLiteral("KursFS2")},
                                                           {"cbKursNW", QStringLiteral("KursNW")}};
    for (const auto &[name, column] : kursNamen) {
        QComboBox *cb = combo(name, column, page);
        // The boxes are also collected in a list, so that other code can treat the course boxes as
        // a group.
        FKursBoxen << cb;
        // Drops the four letters of "Kurs": KursFS1 is labelled FS1 and KursDE is labelled DE.
        kurse->addWidget(new QLabel(column.mid(4), page));
        kurse->addWidget(cb);
    }
    g->addLayout(kurse, r, 1, 1, 3);
    btSchulempfehlung = topButton(page, "btSchulempfehlung", QStringLiteral("Schulempfehlung"));
    g->addWidget(btSchulempfehlung, ++r, 1);
    // Unsaved entries are dealt with first, because the function gets only the ID. The data is
    // reloaded only if it returns true, that is, when something may have changed in the record
    // behind the window.
    connect(btSchulempfehlung, &QPushButton::clicked, this, [this] {
        if (AskSave() && services().Schulempfehlung && services().Schulempfehlung(this, FPID))
            LoadData();
    });
    g->setRowStretch(r + 1, 1);
}

// Builds the pages for absences, documents and report cards and adds their tabs. Each page has a
// toolbar, a grid with hidden key columns and commands that read the current row. The work is
// mostly done by functions from services(): a command calls one with this window and an ID and
// reloads its list when the function returns true.
void TfrmSchuelerdaten::buildListen()
{
    // The layout of the three grids is alike: row 0 is the fixed header and column 0 holds the
    // record's ID and is hidden. Data therefore starts at row 1, which is why the handlers test
    // for a row greater than 0.
    auto makeGrid = [this](const char *name, const QStringList &headers) {
        auto *grid = new ui::StringGrid(this);
        grid->setObjectName(QLatin1String(name));
        grid->grid()->setGridSize(1, int(headers.size()));
        grid->grid()->setFixed(1, 0);
        grid->grid()->setRowCells(0, headers);
        grid->setGridColumnHidden(0, true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        return grid;
    };
    // Absences
    auto *fehl = new QWidget;
    fehl->setObjectName(QStringLiteral("tbsFehlzeiten"));
    auto *fv = new QVBoxLayout(fehl);
    auto *range = new QHBoxLayout;
    eVon = new QLineEdit(fehl);
    eVon->setObjectName(QStringLiteral("eVon"));
    eBis = new QLineEdit(fehl);
    eBis->setObjectName(QStringLiteral("eBis"));
    for (QLineEdit *e : {eVon, eBis}) {
        e->setToolTip(
            QStringLiteral("Nur Fehlzeiten auflisten,\r\ndie innerhalb des ausgewählten Zeitraums liegen"));
        e->setMaxLength(10);
        // Fires on Enter and when the field loses the focus. Both fields are read each time, so a
        // valid start date is refused as long as the end date is invalid, and the other way round.
        // An input that cannot be read and an empty date both end in the message, and the range in
        // use stays as it was.
        connect(e, &QLineEdit::editingFinished, this, [this] {
            const std::optional<QDate> von = DateFieldInput(eVon->text()), bis = DateFieldInput(eBis->text());
            if (!von || !bis || !von->isValid() || !bis->isValid()) {
                ShowPlainMessage(QStringLiteral("Ungültiges Datum"));
                return;
            }
            setRange(*von, *bis);
        });
    }
    range->addWidget(new QLabel(QStringLiteral("Zeitraum"), fehl));
    range->addWidget(eVon);
    range->addWidget(new QLabel(QStringLiteral("bis"), fehl));
    range->addWidget(eBis);
    range->addStretch();
    btFehltage = topButton(fehl, "btFehltage", QStringLiteral(" Neueintrag"));
    btFehlzeitDelete = topButton(fehl, "btFehlzeitDelete", QStringLiteral(" Löschen"),
                                 QStringLiteral("ausgewählten Eintrag löschen"));
    btFehlzeitPrint = topButton(fehl, "btFehlzeitPrint", QStringLiteral(" Drucken"));
    // Decided once while building; without a print function the button stays grey.
    btFehlzeitPrint->setEnabled(bool(services().PrintFehlzeiten));
    auto *fehlHilfe = topButton(fehl, "btFehlzeitenHilfe", QStringLiteral("Hilfe"));
    range->addWidget(btFehltage);
    range->addWidget(btFehlzeitDelete);
    range->addWidget(btFehlzeitPrint);
    range->addWidget(fehlHilfe);
    // Prints the range that was last accepted, FVon to FBis, and not whatever is being typed in
    // the two fields.
    connect(btFehlzeitPrint, &QPushButton::clicked, this, [this] {
        if (services().PrintFehlzeiten)
            services().PrintFehlzeiten(this, FPID, FVon, FBis);
    });
    connect(fehlHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Schulversäumnisse"),
            QStringLiteral(
                "Hier können Sie alle Fehltage, Fehlstunden und Verspätungen der Schüler eintragen.<br><br>Am "
                "Ende des Halbjahrs können Sie dann durch Klick auf \"Übernahme in Zeugnis\" die Summe in das "
                "Zeugnisformular übernehmen.<br><br>Unter \"Schule>Gesamtübersichten>Fehlzeiten\" finden Sie "
                "zusätzlich eine Übersicht eine Übersicht mit den Gesamtfehlzeiten der Klasse.<br><br>Wenn Sie "
                "diese ausführliche Fehlzeitenverwaltung nicht verwenden möchten, können Sie stattdessen die "
                "Fehlzeiten auch beim Zeugnisschreiben zusammen mit den Zensuren in die Zensurentabelle "
                "eintragen."),
            QStringLiteral("I"));
    });
    fv->addLayout(range);
    sgFehlzeiten = makeGrid("sgFehlzeiten",
                            {QStringLiteral("ID"), QStringLiteral("Datum"), QStringLiteral("FTG  E"),
                             QStringLiteral("FTG  UE"), QStringLiteral("FST  E"), QStringLiteral("FST  UE"),
                             QStringLiteral("VSP E"), QStringLiteral("VSP UE"), QStringLiteral("Grund")});
    fv->addWidget(sgFehlzeiten, 1);
    auto *sums = new QHBoxLayout;
    lbFTGSumme = new QLabel(fehl);
    lbFTGSumme->setObjectName(QStringLiteral("lbFTGSumme"));
    lbFSTSumme = new QLabel(fehl);
    lbFSTSumme->setObjectName(QStringLiteral("lbFSTSumme"));
    lbVSPSumme = new QLabel(fehl);
    lbVSPSumme->setObjectName(QStringLiteral("lbVSPSumme"));
    sums->addWidget(new QLabel(QStringLiteral("Fehltage Summe"), fehl));
    sums->addWidget(lbFTGSumme);
    sums->addWidget(new QLabel(QStringLiteral("Fehlstunden Summe"), fehl));
    sums->addWidget(lbFSTSumme);
    sums->addWidget(new QLabel(QStringLiteral("Verspätungen Summe"), fehl));
    sums->addWidget(lbVSPSumme);
    sums->addStretch();
    fv->addLayout(sums);
    fv->addWidget(new QLabel(
        QStringLiteral(
            "FTG = Fehltage   FST = Fehlstunden  VSP = Verspätungen  (E=entschuldigt  UE=unentschuldigt)"),
        fehl));
    // The function gets the pupil and the current range. The list is read again only if it returns
    // true; a cancelled entry leaves the grid and its selection alone.
    connect(btFehltage, &QPushButton::clicked, this, [this] {
        if (services().FehlzeitNeu && services().FehlzeitNeu(this, FPID, FVon, FBis))
            ShowFehlzeiten();
    });
    // Passes the grid row and not the ID; FehlzeitLoeschen has to find the record through that
    // row.
    connect(btFehlzeitDelete, &QPushButton::clicked, this,
            [this] { FehlzeitLoeschen(sgFehlzeiten->currentGridRow()); });

    // Documents
    auto *dok = new QWidget;
    dok->setObjectName(QStringLiteral("tbsDokumente"));
    auto *dv = new QVBoxLayout(dok);
    auto *dh = new QHBoxLayout;
    lbDocID = new QLabel(dok);
    lbDocID->setObjectName(QStringLiteral("lbDocID"));
    btDokAnzeigen = topButton(dok, "btDokAnzeigen", QStringLiteral("Anzeigen"));
    btDokNeu = topButton(dok, "btDokNeu", QStringLiteral(" Notiz"),
                         QStringLiteral("Neue Notiz in Dokumentensammlung eintragen"));
    btDokDelete = topButton(dok, "btDokDelete", QStringLiteral(" Löschen"),
                            QStringLiteral("ausgewähltes Dokument aus Dokumentensammlung löschen"));
    dh->addWidget(lbDocID);
    dh->addStretch();
    dh->addWidget(btDokAnzeigen);
    dh->addWidget(btDokNeu);
    dh->addWidget(btDokDelete);
    // The entries and the list of flags at the end belong together by position: letter, file,
    // scan. An entry added to one needs its flag at the same place in the other. The handlers of
    // the letter and scan entries call their function without testing it, which works only because
    // its flag disables the entry when it is not set.
    dh->addWidget(menuButton(
        dok, "btDokEinfuegen",
        {{QStringLiteral(" Brief / Bericht"),
          [this] {
              if (AskSave() && services().BriefBericht(this, FPID))
                  ShowDokumente();
          }},
         {QStringLiteral(" Datei"),
          [this] {
              // The dialog opens in the folder used last.
              const QString file = ui::Presenter::instance().openFileName(
                  this, {QStringLiteral("Datei auswählen"), FDateiOrdner,
                         QStringLiteral("Alle Dateien (*.*);;Word-Dateien (*.doc);;Excel-Dateien (*.xls);;"
                                        "PDF-Dateien (*.pdf);;Wendora-Dateien (*.wdt);;Text-Dateien (*.txt)")});
              // A cancelled dialog returns here, before the remembered folder is changed.
              if (file.isEmpty())
                  return;
              // The folder is remembered before the file is processed, so it is kept whatever
              // becomes of that file.
              FDateiOrdner = QFileInfo(file).absolutePath();
              dokumentDatei(file);
          }},
         {QStringLiteral(" Scannen"),
          [this] {
              // The lock is tested at the click, because the menu's enabled state was fixed when
              // the window was built and knows nothing of the pupil shown. The third argument is a
              // text with the pupil's name, for example "Dokument einscannen für Anna Muster".
              if (!FLocked &&
                  services().DokumentScannen(this, FPID,
                                             QStringLiteral("Dokument einscannen für ") + text("Vorname") +
                                                 QLatin1Char(' ') + text("Name")))
                  ShowDokumente();
          }}},
        {bool(services().BriefBericht), bool(services().DokumentDatei), bool(services().DokumentScannen)}));
    // The complete collection is printed from the word processor; both entries say so.
    btDokPrint = menuButton(
        dok, "btDokPrint",
        {{QStringLiteral("Liste drucken..."), [this] { services().PrintAkteneintraege(this, FPID); }},
         {QStringLiteral("Einzeldokument drucken..."), [this] { openDokument(); }},
         {QStringLiteral("Komplette Dokumentensammlung drucken..."),
          [this] {
              ShowMessageDialog(this, QStringLiteral("Komplette Dokumentensammlung drucken"),
                                QStringLiteral("Öffnen Sie das Textverarbeitungsfenster und klicken Sie dort auf "
                                               "\"Drucken>Komplette Dokumentensammlung>Drucken\"."),
                                QStringLiteral("I"));
          }},
         {QStringLiteral("Komplette Dokumentensammlung in PDF-Datei speichern..."),
          [this] {
              ShowMessageDialog(this, QStringLiteral("Dokumentensammlung als PDF-Datei speichern"),
                                QStringLiteral("Öffnen Sie das Textverarbeitungsfenster und klicken Sie dort auf "
                                               "\"Drucken>Komplette Dokuemtensammlung>PDF\"."),
                                QStringLiteral("I"));
          }}},
        {bool(services().PrintAkteneintraege), bool(services().DokumentOeffnen), bool(services().BriefBericht),
         bool(services().BriefBericht)});
    dh->addWidget(btDokPrint);
    auto *dokHilfe = topButton(dok, "btDokHilfe", QStringLiteral("Hilfe"));
    dh->addWidget(dokHilfe);
    connect(dokHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Dokumente Schüler"),
            QStringLiteral(
                "Hier sehen Sie eine Liste mit allen Dokumenten und Notizen, die in der Dokumentensammlung des "
                "aktuellen Schülers gespeichert sind, sortiert nach Datum.<br><br>Neben den direkt in ZLS "
                "Klarventa erstellten Dokumenten können Sie auch Dokumente aus anderen Quellen zum Archivieren "
                "in die Datenbank einfügen.<br><br>Durch Klick auf \"Anzeigen\" wird das ausgewählte Dokument "
                "angezeigt oder das zugehörige Programm gestartet.<br><br><B>Scannen</B><BR>Gedruckte Dokumente "
                "über Scanner einscannen<br><br><B>Datei</B><BR>Dokumente, die als einzelne Datei vorliegen "
                "einfügen (z.B. PDF, Word, Excel...) einfügen.<BR><BR>(Dateien können Sie auch ganz einfach bei "
                "gedrücktert Maustaste per DragAndDrop vom Desktop oder Explorer in die Dokumentenliste "
                "ziehen)"),
            QStringLiteral("I"));
    });
    dv->addLayout(dh);
    sgDokumente = makeGrid("sgDokumente", {QStringLiteral("ID"), QStringLiteral("Typ"),
                                           QStringLiteral("Datum"), QStringLiteral("Eintrag")});
    // Column 1 is hidden but still filled: the delegate below reads the type from it, and so does
    // the text beside the toolbar.
    sgDokumente->setGridColumnHidden(1, true);
    // The date carries the type's icon, so that a scan, a PDF and a letter differ.
    sgDokumente->setItemDelegateForColumn(2, DokumentTypDelegate(sgDokumente->grid(), 1, sgDokumente));
    dv->addWidget(sgDokumente, 1);
    connect(btDokAnzeigen, &QPushButton::clicked, this, &TfrmSchuelerdaten::openDokument);
    // A double click does the same as the display button, so both go through one function.
    connect(sgDokumente, &QAbstractItemView::doubleClicked, this, &TfrmSchuelerdaten::openDokument);
    // Shared by the toolbar button and the context menu. The tests run from left to right and stop
    // at the first failure, so ZLMayChange is consulted only for a real row of an unlocked pupil.
    // The list is read again only after a deletion that reports success.
    auto deleteDokument = [this] {
        const int id = currentDokument();
        if (id > 0 && !FLocked && ZLMayChange() && services().DokumentLoeschen &&
            services().DokumentLoeschen(this, id))
            ShowDokumente();
    };
    connect(btDokDelete, &QPushButton::clicked, this, deleteDokument);

    // The grid's menu; each entry is enabled for a row and while its window exists.
    pmnuDokumente = new QMenu(sgDokumente);
    pmnuDokumente->setObjectName(QStringLiteral("pmnuDokumente"));
    // The lock and the right to change are tested again at the click, but the function itself is
    // not; aboutToShow disables the entry when it is not set. The pupil's name is passed along as
    // first name and surname.
    QAction *acEigenschaften = pmnuDokumente->addAction(QStringLiteral("Dokumenteigenschaften ändern..."), this, [this] {
        const int id = currentDokument();
        if (id > 0 && !FLocked && ZLMayChange() &&
            services().DokumentEigenschaften(this, id, text("Vorname") + QLatin1Char(' ') + text("Name")))
            ShowDokumente();
    });
    QAction *acLoeschen = pmnuDokumente->addAction(QStringLiteral("Dokument löschen"), this, deleteDokument);
    // Has the stored document updated from the file copy that DokumentKopie names. Whether that
    // file exists is tested when the menu opens, not here.
    QAction *acAktualisieren =
        pmnuDokumente->addAction(QStringLiteral("Dokument nach Änderung aktualisieren"), this, [this] {
            const int id = currentDokument();
            if (id > 0 && !FLocked && ZLMayChange() && services().DokumentAktualisieren(this, id))
                ShowDokumente();
        });
    // Saving to a file leaves the stored document alone, so neither the lock nor the right to
    // change is tested.
    QAction *acSpeichernUnter = pmnuDokumente->addAction(QStringLiteral("Dokument speichern unter..."), this, [this] {
        if (const int id = currentDokument(); id > 0)
            services().DokumentSpeichernUnter(this, id);
    });
    // Works out the entries for the current row at each opening. Three of them also need an
    // unlocked pupil; saving to a file needs just a row.
    connect(pmnuDokumente, &QMenu::aboutToShow, this, [=, this] {
        const int id = currentDokument();
        const bool row = id > 0;
        const bool changeable = row && !FLocked;
        acEigenschaften->setEnabled(changeable && bool(services().DokumentEigenschaften));
        acLoeschen->setEnabled(changeable && bool(services().DokumentLoeschen));
        acSpeichernUnter->setEnabled(row && bool(services().DokumentSpeichernUnter));
        // The path stays empty without a row or without the function, and the update entry is then
        // disabled. It is disabled as well when a path is given but the file is not there, for
        // then there is nothing to update from.
        const QString copy = row && services().DokumentKopie ? services().DokumentKopie(id) : QString();
        acAktualisieren->setEnabled(changeable && bool(services().DokumentAktualisieren) && !copy.isEmpty() &&
                                    QFileInfo::exists(copy));
    });
    sgDokumente->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the coordinates of the grid's visible area, so it is converted
    // through the viewport; converting through the grid itself could shift the menu by the headers
    // and the frame.
    connect(sgDokumente, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuDokumente->popup(sgDokumente->viewport()->mapToGlobal(p)); });
    // The note is stored by the function itself; a return value of true is the sign to read the
    // list again.
    connect(btDokNeu, &QPushButton::clicked, this, [this] {
        if (services().DokumentNeu && services().DokumentNeu(this, FPID))
            ShowDokumente();
    });

    // Report cards
    auto *zeug = new QWidget;
    zeug->setObjectName(QStringLiteral("tbsZeugnisse"));
    auto *zv = new QVBoxLayout(zeug);
    auto *zh = new QHBoxLayout;
    lbZeugnisID = new QLabel(zeug);
    lbZeugnisID->setObjectName(QStringLiteral("lbZeugnisID"));
    btZeugnisAnzeigen = topButton(zeug, "btZeugnisAnzeigen", QStringLiteral("Anzeigen"));
    btZeugnisInsert = topButton(zeug, "btZeugnisInsert", QStringLiteral(" Zeugnis"),
                                QStringLiteral("Neue Zeugnisse anlegen"));
    btZeugnisDelete = topButton(zeug, "btZeugnisDelete", QStringLiteral(" Löschen"),
                                QStringLiteral("ausgewähltes Zeugnis löschen"));
    // The tooltip gives the reason for this button: a report card keeps the data it was created
    // with, so later changes to the pupil have to be copied into it on request.
    btDatenZeugnis =
        topButton(zeug, "btDatenZeugnis", QStringLiteral("Daten in Zeugnis übernehmen"),
                  QStringLiteral("Nachträglich geänderte Schülerdaten\r\nin das aktuelle Zeugnisformular "
                                 "übernehmen\r\n\r\n(erforderlich, wenn das Zeugnis bereits vor der "
                                 "Datenänderung angelegt wurde)"));
    zh->addWidget(lbZeugnisID);
    zh->addStretch();
    for (QPushButton *b : {btZeugnisAnzeigen, btZeugnisInsert, btZeugnisDelete, btDatenZeugnis})
        zh->addWidget(b);
    zv->addLayout(zh);
    sgZeugnisse =
        makeGrid("sgZeugnisse", {QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Zeugnisdatum"),
                                 QStringLiteral("Zeugnis"), QStringLiteral("Stufe")});
    // The type is hidden but must stay in the grid, since the delegate in the next line and the
    // text beside the toolbar read it.
    sgZeugnisse->setGridColumnHidden(1, true);
    sgZeugnisse->setItemDelegateForColumn(2, DokumentTypDelegate(sgZeugnisse->grid(), 1, sgZeugnisse));
    zv->addWidget(sgZeugnisse, 1);
    zv->addWidget(new QLabel(
        QStringLiteral("Die Zeugnisse können im Bereich \"Zeugnisse\" erstellt werden (Zeugnisse>Neu)"),
        zeug));
    // Serves the display button, the double click and the print entry, so printing a card means
    // opening it first. The ID comes from the hidden column 0, with -1 for the header or no row.
    // AskSave stands last, so the user is asked only when a card can really be opened.
    auto showZeugnis = [this] {
        const int r = sgZeugnisse->currentGridRow();
        const int id = r > 0 ? sgZeugnisse->grid()->cell(r, 0).toInt() : -1;
        if (id >= 0 && services().ZeugnisAnzeigen && AskSave()) {
            services().ZeugnisAnzeigen(this, id);
        }
    };
    // The first and the last entry call their function untested and depend on the flags below to
    // be disabled when it is not set. The flags follow the order of the entries.
    btZeugnisPrint = menuButton(
        zeug, "btZeugnisPrint",
        {{QStringLiteral("Liste drucken..."), [this] { services().PrintZeugnisliste(this, FPID); }},
         {QStringLiteral("Zeugnis drucken..."), showZeugnis},
         {QStringLiteral("Alle Zeugnisse in PDF-Datei speichern..."),
          [this] { services().PDFAlleZeugnisse(this, FPID); }}},
        {bool(services().PrintZeugnisliste), bool(services().ZeugnisAnzeigen), bool(services().PDFAlleZeugnisse)});
    zh->addWidget(btZeugnisPrint);
    connect(btZeugnisAnzeigen, &QPushButton::clicked, this, showZeugnis);
    connect(sgZeugnisse, &QAbstractItemView::doubleClicked, this, showZeugnis);
    // Creating cards needs the administrator check first; a refusal ends here without a message
    // from this handler. The function is given the class shown in the window and not the pupil,
    // and the page is refreshed when it returns true.
    connect(btZeugnisInsert, &QPushButton::clicked, this, [this] {
        if (gProg && !gProg->CheckPWAdmin())
            return;
        if (services().ZeugnisseAnlegen && services().ZeugnisseAnlegen(this, text("Klasse")))
            RefreshView();
    });
    // Like the absences, this passes the grid row and leaves it to ZeugnisLoeschen to find the
    // card's ID.
    connect(btZeugnisDelete, &QPushButton::clicked, this,
            [this] { ZeugnisLoeschen(sgZeugnisse->currentGridRow()); });
    connect(btDatenZeugnis, &QPushButton::clicked, this, &TfrmSchuelerdaten::DatenInZeugnis);
    // Shows ID and type of the current card beside the toolbar: ID 12 of type KVZ gives "ZID 12
    // KVZ", and no data row gives an empty text. The connection belongs to the present selection
    // model, so a grid that were given a new model would need it made again.
    connect(sgZeugnisse->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        const int r = sgZeugnisse->currentGridRow();
        const QString id = r > 0 ? sgZeugnisse->grid()->cell(r, 0) : QString();
        lbZeugnisID->setText(id.isEmpty() ? QString()
                                          : QStringLiteral("ZID ") + id + QLatin1Char(' ') +
                                                sgZeugnisse->grid()->cell(r, 1));
    });
    // The same for the documents, with D in front of the number. Row 0 is the header, so it clears
    // the text.
    connect(sgDokumente->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        const int r = sgDokumente->currentGridRow();
        lbDocID->setText(r > 0 ? QStringLiteral("D ") + sgDokumente->grid()->cell(r, 0) + QLatin1Char(' ') +
                                     sgDokumente->grid()->cell(r, 1)
                               : QString());
    });

    // These become the fourth, fifth and sixth tab. Code that selects a page by its number depends
    // on this order.
    pcSeiten->addTab(fehl, QStringLiteral("Fehlzeiten"));
    pcSeiten->addTab(dok, QStringLiteral("Dokumente"));
    pcSeiten->addTab(zeug, QStringLiteral("Zeugnisse"));
}

// Creates a button that opens a menu. Each item is a text with its handler, and available says at
// the same position whether the item can be used. Handlers may rely on this and call their
// function untested.
QPushButton *TfrmSchuelerdaten::menuButton(QWidget *parent, const char *name,
                                           const QList<QPair<QString, std::function<void()>>> &items,
                                           const QList<bool> &available)
{
    // The object name also decides the caption: btDokEinfuegen gets the insert caption, any other
    // name the print caption. A third kind of menu button would need its own case here.
    const bool einfuegen = qstrcmp(name, "btDokEinfuegen") == 0;
    QPushButton *b =
        topButton(parent, name, einfuegen ? QStringLiteral("Einfügen:") : QStringLiteral(" Drucken"));
    // setMenu does not take ownership, so the menu is made a child of the button and is deleted
    // with it.
    auto *menu = new QMenu(b);
    for (int i = 0; i < items.size(); ++i) {
        QAction *a = menu->addAction(items.at(i).first, this, items.at(i).second);
        // value(i) returns false beyond the end of the list, so an item without a flag is disabled
        // and does not cause an access out of range.
        a->setEnabled(available.value(i));
    }
    b->setMenu(menu);
    // With no usable item the button itself is disabled, so the user does not open a menu that is
    // entirely grey. An empty list counts as no usable item.
    b->setEnabled(std::any_of(available.cbegin(), available.cend(), [](bool on) { return on; }));
    return b;
}
