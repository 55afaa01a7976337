/*
 * Edits the school recommendation of one pupil at a time: decision codes, dates, schools, a
 * reasoning text and a view of the report card grades. Vorbereiten fills the lists and calls
 * SchuelerLaden, which reads the pupil named by FSID and keeps the loaded state for later
 * comparison. Leaving a pupil goes through Speichern, which first posts the fields and then asks
 * about the text; a false result keeps the user where he is. FIDs holds the pupils that can be
 * reached. Preview, notes, pupil sheet and settings are callbacks in services().
 */
#include "grades/fSchulempfehlung.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLRTFMessageWPT.h"
#include "grades/ZLNotenzellen.h"
#include "grades/fSchuelerdatenSLEUpdate.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "records/fSchueler_Suchen.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBSelectZeugnis.h"

#include <QApplication>
#include <functional>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

namespace {
const QString kNurLesen = QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich.");

QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Plain text keeps a name or class that contains characters such as < from being read as
    // markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The boxes are editable so that a stored code outside the list can still be shown, and NoInsert
// keeps typed text from becoming a list entry. The tooltip lists just the codes for which
// SLECodeBedeutung has a meaning; `trend` is handed on to that lookup.
QComboBox *auswahl(QWidget *parent, const char *name, const QStringList &codes, bool trend)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->setEditable(true);
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->addItems(codes);
    QStringList hinweis;
    for (const QString &code : codes)
        if (const QString b = SLECodeBedeutung(code, trend); !b.isEmpty())
            hinweis << code + QStringLiteral(": ") + b;
    cb->setToolTip(hinweis.join(QLatin1Char('\n')));
    cb->setMinimumWidth(80);
    return cb;
}

// Starts without entries; schulenFuellen supplies them at each Vorbereiten.
QComboBox *schulbox(QWidget *parent, const char *name)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->setEditable(true);
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->setMinimumWidth(220);
    return cb;
}

QLineEdit *feld(QWidget *parent, const char *name, const QString &muster)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(muster);
    e->setMaximumWidth(110);
    return e;
}

QPushButton *knopf(QWidget *parent, const char *name, const QString &text, const QString &hint = QString())
{
    QPushButton *b = ZLButton(text, QLatin1String(name), parent, hint);
    // Push buttons in a QDialog are auto-default, so Enter in a field would press one of them.
    // Switching this off keeps Enter from starting an action by accident.
    b->setAutoDefault(false);
    return b;
}

// The order matters. findText gives -1 for a value not in the list, and setting that index empties
// the edit line; setEditText then puts the value in. The other way round, such a value would be
// wiped again.
void setzeText(QComboBox *cb, const QString &text)
{
    cb->setCurrentIndex(cb->findText(text));
    cb->setEditText(text);
}

// An invalid date stands for "no date" and shows as an empty field, which DatenAusFeldern turns
// back into an invalid date.
QString datumText(const QDate &d)
{
    return d.isValid() ? DateToStrDef(d, QStringLiteral("dd.MM.yyyy")) : QString();
}

int jaNein(QWidget *owner, const QString &frage)
{
    ui::MessageRequest r;
    r.title = ZLProgName();
    r.instruction = frage;
    r.icon = ui::Icon::Question;
    r.buttons = {QStringLiteral("Ja"), QStringLiteral("Nein")};
    r.defaultButton = 1;
    // Callers compare the result with 1, the answer "Ja". Whatever else comes back counts as no.
    return ui::Presenter::instance().showMessage(owner, r);
}
// Writes through `schreiben` and says what kept it from being written. The typing
// stays in view; after another machine's save `neuLesen` reads what is stored now,
// so that the next try writes it over what was said. A locked or deleted pupil takes
// nothing: said once (`abgelehnt` runs), it does not hold the user in the window.
bool schreibenOderMelden(QWidget *owner, const std::function<TSatzErgebnis()> &schreiben,
                         const std::function<void()> &neuLesen, const std::function<void()> &abgelehnt)
{
    TSatzErgebnis e;
    try {
        e = schreiben();
    } catch (const db::Error &fehler) {
        ShowMessageDialog(owner, QStringLiteral("Fehler beim Speichern der Daten"), MsgText(fehler.message()),
                          QStringLiteral("W"));
        // A database error runs neither callback. The loaded state and the editor's change mark
        // stay as they were, so the next attempt starts from the same point.
        return false;
    }
    if (e.geschrieben())
        return true;
    SatzKonfliktMelden(owner, e);
    if (e.status == TSatzSchreiben::Geaendert)
        try {
            neuLesen();
        } catch (const db::Error &) {
            // read again at the next try
        }
    else
        abgelehnt();
    // False also after `abgelehnt`: the present step is stopped once. The callback has by then
    // made the typed state count as settled, so the same step goes through at the next try.
    return false;
}

} // namespace

TfrmSchulempfehlung::Services &TfrmSchulempfehlung::services()
{
    // One set for the whole program, created at the first call. Vorbereiten enables the matching
    // buttons by what is set at that moment, so callbacks have to be registered before the dialog
    // is prepared.
    static Services s;
    return s;
}

// Builds the widgets and connections but reads no pupil. Vorbereiten has to follow before the
// window is of use.
TfrmSchulempfehlung::TfrmSchulempfehlung(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmSchulempfehlung"));
    setWindowTitle(QStringLiteral(" Dateneingabe"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *lay = new QVBoxLayout(this);

    // Title, name, navigation.
    auto *top = new QHBoxLayout;
    auto *namen = new QVBoxLayout;
    lbTitel = label(this, "lbTitel", QStringLiteral("Schulempfehlung zum Übergang in weiterführende Schule"));
    lbName = label(this, "lbName");
    QFont gross = lbName->font();
    gross.setPointSizeF(gross.pointSizeF() * 1.4);
    gross.setBold(true);
    lbName->setFont(gross);
    namen->addWidget(lbTitel);
    namen->addWidget(lbName);
    top->addLayout(namen, 1);
    btNotiz = knopf(this, "btNotiz", QStringLiteral(" Notizen"), QStringLiteral("Notizen zum Schüler"));
    btSearch = knopf(this, "btSearch", QStringLiteral("Suchen"), QStringLiteral("Schüler suchen (F7)"));
    btPrior = knopf(this, "btPrior", QStringLiteral("<"), QStringLiteral("Vorheriger Schüler"));
    btNext = knopf(this, "btNext", QStringLiteral(">"), QStringLiteral("Nächster Schüler"));
    for (QWidget *w : std::initializer_list<QWidget *>{btNotiz, btSearch, btPrior, btNext})
        top->addWidget(w);
    lay->addLayout(top);

    // The decisions.
    auto *daten = new QHBoxLayout;
    auto *g = new QGridLayout;
    dbSLESchuljahr = new QComboBox(this);
    dbSLESchuljahr->setObjectName(QStringLiteral("dbSLESchuljahr"));
    dbSLESchuljahr->setEditable(true);
    dbSLESchuljahr->setInsertPolicy(QComboBox::NoInsert);
    btSchuljahr = new QToolButton(this);
    btSchuljahr->setObjectName(QStringLiteral("btSchuljahr"));
    btSchuljahr->setText(QStringLiteral("…"));
    btSchuljahr->setToolTip(QStringLiteral("Schuljahr und Termine für alle Schüler der Klasse eintragen"));
    dbHJ_SF = auswahl(this, "dbHJ_SF", SLECodesTR(), true);
    dbEW_SF = auswahl(this, "dbEW_SF", SLECodesEW(), false);
    dbEM_SF = auswahl(this, "dbEM_SF", SLECodesEM(), false);
    dbAM_SF = auswahl(this, "dbAM_SF", SLECodesAM(), false);
    dbHJ_Dat = feld(this, "dbHJ_Dat", QStringLiteral("TT.MM.JJJJ"));
    dbEW_Dat = feld(this, "dbEW_Dat", QStringLiteral("TT.MM.JJJJ"));
    dbEM_Dat = feld(this, "dbEM_Dat", QStringLiteral("TT.MM.JJJJ"));
    dbAM_Dat = feld(this, "dbAM_Dat", QStringLiteral("TT.MM.JJJJ"));
    dbEG_Dat = feld(this, "dbEG_Dat", QStringLiteral("TT.MM.JJJJ"));
    dbEG_Zeit = feld(this, "dbEG_Zeit", QStringLiteral("hh:mm"));
    dbEW_Schule = schulbox(this, "dbEW_Schule");
    dbEM_Schule = schulbox(this, "dbEM_Schule");
    dbAM_Schule = schulbox(this, "dbAM_Schule");
    const QString klassenweit = QStringLiteral("Termine für alle Schüler der Klasse eintragen");
    btDefHJ_Datum = knopf(this, "btDefHJ_Datum", QStringLiteral("…"), klassenweit);
    btDefEM_Datum = knopf(this, "btDefEM_Datum", QStringLiteral("…"), klassenweit);
    SpeedButton1 = knopf(this, "SpeedButton1", QStringLiteral("…"), klassenweit);
    for (QPushButton *b : {btDefHJ_Datum, btDefEM_Datum, SpeedButton1})
        b->setMaximumWidth(30);
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Schuljahr:"), this), r, 0);
    g->addWidget(dbSLESchuljahr, r, 1);
    g->addWidget(btSchuljahr, r, 2);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Schulform"), this), r, 1);
    g->addWidget(new QLabel(QStringLiteral("Datum"), this), r, 3);
    g->addWidget(new QLabel(QStringLiteral("Schule"), this), r, 5);
    // A null pointer leaves the cell empty: the trend conference has no school, and the parents'
    // wish and the transfer have no class-wide button. The grid columns are 0 label, 1 code, 3
    // date, 4 button and 5 school; column 2 is used by btSchuljahr alone.
    const struct {
        const char *text;
        QComboBox *sf;
        QLineEdit *dat;
        QComboBox *schule;
        QPushButton *klasse;
    } zeilen[] = {{"Trendkonferenz:", dbHJ_SF, dbHJ_Dat, nullptr, btDefHJ_Datum},
                  {"Elternwunsch:", dbEW_SF, dbEW_Dat, dbEW_Schule, nullptr},
                  {"Empfehlung:", dbEM_SF, dbEM_Dat, dbEM_Schule, btDefEM_Datum},
                  {"Übergang:", dbAM_SF, dbAM_Dat, dbAM_Schule, nullptr}};
    for (const auto &z : zeilen) {
        ++r;
        g->addWidget(new QLabel(QString::fromUtf8(z.text), this), r, 0);
        g->addWidget(z.sf, r, 1);
        g->addWidget(z.dat, r, 3);
        if (z.klasse)
            g->addWidget(z.klasse, r, 4);
        if (z.schule)
            g->addWidget(z.schule, r, 5);
    }
    ++r;
    g->addWidget(new QLabel(QStringLiteral("Elterngespräch:"), this), r, 0);
    g->addWidget(dbEG_Zeit, r, 1);
    g->addWidget(dbEG_Dat, r, 3);
    g->addWidget(SpeedButton1, r, 4);
    // Column 6 holds nothing and takes up the spare width, so the input columns stay together on
    // the left.
    g->setColumnStretch(6, 1);
    daten->addLayout(g, 1);
    dbBild = label(this, "dbBild");
    // SchuelerLaden scales the photo to this size. Because it is fixed, the size is right even
    // before the window has been laid out.
    dbBild->setFixedSize(120, 150);
    dbBild->setAlignment(Qt::AlignTop | Qt::AlignRight);
    daten->addWidget(dbBild, 0, Qt::AlignTop);
    lay->addLayout(daten);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    lay->addWidget(pcMain, 1);

    // Page "Begründung".
    tbsText = new QWidget;
    tbsText->setObjectName(QStringLiteral("tbsText"));
    auto *text = new QVBoxLayout(tbsText);
    auto *leiste = new QHBoxLayout;
    btTextbau = knopf(tbsText, "btTextbau", QStringLiteral("Textbausteine"),
                      QStringLiteral("Textbausteine einfügen (F11); rechte Maustaste: Textbausteine bearbeiten"));
    btTextbau->setContextMenuPolicy(Qt::CustomContextMenu);
    btTB_HS = knopf(tbsText, "btTB_HS", QStringLiteral("HS"), QStringLiteral("Textbaustein HS einfügen"));
    btTB_RS = knopf(tbsText, "btTB_RS", QStringLiteral("RS"), QStringLiteral("Textbaustein RS einfügen"));
    btTB_GY = knopf(tbsText, "btTB_GY", QStringLiteral("GY"), QStringLiteral("Textbaustein GY einfügen"));
    btDeleteBeurteilung = knopf(tbsText, "btDeleteBeurteilung", QStringLiteral("Text löschen"));
    btSLEOptions = knopf(tbsText, "btSLEOptions", QStringLiteral("Einstellungen"));
    btTextMenu = knopf(tbsText, "btTextMenu", QStringLiteral("Text"));
    // Without focus of their own these buttons leave the cursor and the selection in eMemo, where
    // their text goes or is taken from.
    for (QPushButton *b : {btTextbau, btTB_HS, btTB_RS, btTB_GY, btDeleteBeurteilung, btTextMenu})
        b->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : std::initializer_list<QWidget *>{btTextbau, btTB_HS, btTB_RS, btTB_GY, btDeleteBeurteilung,
                                                        btTextMenu})
        leiste->addWidget(w);
    leiste->addStretch();
    leiste->addWidget(btSLEOptions);
    text->addLayout(leiste);
    eMemo = new wp::Editor(tbsText);
    eMemo->setObjectName(QStringLiteral("eMemo"));
    eMemo->setWheelZoom(false);
    // Sends key presses in the editor through eventFilter first, which handles F5, F11, F12 and
    // the # short codes.
    eMemo->installEventFilter(this);
    text->addWidget(eMemo, 1);
    pcMain->addTab(tbsText, QStringLiteral("Begründung"));

    // Page "Zeugnisnoten".
    tbsZensuren = new QWidget;
    tbsZensuren->setObjectName(QStringLiteral("tbsZensuren"));
    auto *zensuren = new QVBoxLayout(tbsZensuren);
    auto *zleiste = new QHBoxLayout;
    btPrintSchuelerbogen = knopf(tbsZensuren, "btPrintSchuelerbogen", QStringLiteral("Schülerbogen für Konferenz"));
    tbZoom = new QSlider(Qt::Horizontal, tbsZensuren);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    // LayoutTabelle turns these steps into the zoom factor and repeats the same limits; change
    // both together.
    tbZoom->setRange(-2, 10);
    tbZoom->setFixedWidth(110);
    tbZoom->setToolTip(QStringLiteral("Zoom"));
    zleiste->addWidget(btPrintSchuelerbogen);
    zleiste->addStretch();
    zleiste->addWidget(tbZoom);
    zensuren->addLayout(zleiste);
    sg = new ui::StringGrid(tbsZensuren);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zensuren->addWidget(sg, 1);
    lbDurchschnittsnoten = label(tbsZensuren, "lbDurchschnittsnoten",
                                 QStringLiteral("D: Durchschnitt aller Fächer   DGS1: Deutsch, Mathematik, "
                                                "Sachunterricht   DGS2: Deutsch, Mathematik, Fremdsprache, "
                                                "Sachunterricht   DGS3: Deutsch und Mathematik doppelt, Sachunterricht"));
    lbDurchschnittsnoten->setWordWrap(true);
    zensuren->addWidget(lbDurchschnittsnoten);
    lbKeinZeugnis = label(tbsZensuren, "lbKeinZeugnis", QStringLiteral("Kein Zeugnis vorhanden"));
    lbKeinZeugnis->setAlignment(Qt::AlignCenter);
    lbKeinZeugnis->setToolTip(QStringLiteral("Für diesen Schüler sind noch keine Zeugnisse angelegt."));
    lbKeinZeugnis->hide();
    zensuren->addWidget(lbKeinZeugnis, 1);
    pbFortschritt = ZLHiddenProgress(zensuren, QStringLiteral("pbFortschritt"), tbsZensuren);
    pcMain->addTab(tbsZensuren, QStringLiteral("Zeugnisnoten"));

    auto *unten = new QHBoxLayout;
    btHelp = knopf(this, "btHelp", QStringLiteral(" Hilfe"));
    btPreview = knopf(this, "btPreview", QStringLiteral("Druckvorschau"));
    btClose = knopf(this, "btClose", QStringLiteral("Schließen"));
    unten->addWidget(btHelp);
    unten->addStretch();
    unten->addWidget(btPreview);
    unten->addWidget(btClose);
    lay->addLayout(unten);

    // The text menu.
    pmnuText = new QMenu(this);
    pmnuText->addAction(QStringLiteral("Rückgängig"), eMemo, &QTextEdit::undo);
    pmnuText->addSeparator();
    pmnuText->addAction(QStringLiteral("Ausschneiden"), eMemo, &QTextEdit::cut);
    pmnuText->addAction(QStringLiteral("Kopieren"), eMemo, &QTextEdit::copy);
    pmnuText->addAction(QStringLiteral("Einfügen"), eMemo, &QTextEdit::paste);
    pmnuText->addAction(QStringLiteral("Alles Markieren"), eMemo, &QTextEdit::selectAll);
    pmnuText->addSeparator();
    pmnuText->addAction(QStringLiteral("Markierten Text aus Textbaustein speichern"), this,
                        &TfrmSchulempfehlung::MarkiertenTextSpeichern);
    btTextMenu->setMenu(pmnuText);

    // The grid's look.
    ui::ensureIconTheme();
    FSymbolZeugnis = ui::themeIcon(QStringLiteral("x-office-document"));
    // Works on the same grid model that sg shows. It has to exist before the colour callback below
    // runs, since that dereferences FZensuren for each cell it is asked about.
    FZensuren = std::make_unique<TSLEZensuren>(sg->grid());
    sg->grid()->setColorCallback([this](int row, int col, bool printing, ui::StringGridModel::Colors &colors) {
        const TSLEZensuren &z = *FZensuren;
        colors.pointSize = 10;
        if (col >= TSLEZensuren::KlasseSpalte)
            colors.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        // The heading row gets the font size and alignment set above and nothing more.
        if (row == 0)
            return;
        // The symbol marks a row that can be opened on screen; it is left out when printing.
        if (col == TSLEZensuren::HalbjahrSpalte && z.IstKartenzeile(row) && !printing)
            colors.symbols << FSymbolZeugnis;
        switch (z.SpaltenArt(col)) {
        case TSLEZensuren::Art::Note:
            if (z.IstKartenzeile(row)) {
                TNotenzellenFarben regeln;
                regeln.Notenstufen = UserSettings.ZTBNotenstufenFarbe;
                regeln.Sprung = UserSettings.ZTBZensurensprung;
                regeln.VierMinusOrange = false;
                // The grade above is used for comparison only if that row is a report card too;
                // otherwise an empty text is passed. Each row brings its own scale, because two
                // report cards need not be graded on the same one.
                const QString vorher = z.IstKartenzeile(row - 1) ? sg->grid()->cell(row - 1, col) : QString();
                NotenzelleFaerben({sg->grid()->cell(row, col), z.Skala(row)}, {vorher, z.Skala(row - 1)}, printing,
                                  regeln, colors);
            }
            break;
        case TSLEZensuren::Art::Durchschnitt: colors.background = QColor(0xD3, 0xD3, 0xD3); break;
        case TSLEZensuren::Art::Verhalten:
            colors.background = QApplication::palette().color(QPalette::ToolTipBase);
            break;
        case TSLEZensuren::Art::Fehlzeit: colors.background = Qt::white; break;
        default: break;
        }
    });
    connect(sg->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { ZeugnisZeigen(section + sg->grid()->fixedRows()); });

    connect(btPrior, &QPushButton::clicked, this, &TfrmSchulempfehlung::Vorheriger);
    connect(btNext, &QPushButton::clicked, this, &TfrmSchulempfehlung::Naechster);
    connect(btSearch, &QPushButton::clicked, this, &TfrmSchulempfehlung::Suchen);
    connect(btNotiz, &QPushButton::clicked, this, &TfrmSchulempfehlung::Notizen);
    connect(btTextbau, &QPushButton::clicked, this, &TfrmSchulempfehlung::Textbausteine);
    connect(btTextbau, &QWidget::customContextMenuRequested, this, &TfrmSchulempfehlung::TextbausteinTabelle);
    for (QPushButton *b : {btTB_HS, btTB_RS, btTB_GY})
        connect(b, &QPushButton::clicked, this, [this, b] { TBButton(b->text()); });
    connect(btDeleteBeurteilung, &QPushButton::clicked, this, &TfrmSchulempfehlung::BegruendungLoeschen);
    connect(btSLEOptions, &QPushButton::clicked, this, &TfrmSchulempfehlung::Optionen);
    for (QPushButton *b : {btDefHJ_Datum, btDefEM_Datum, SpeedButton1})
        connect(b, &QPushButton::clicked, this, &TfrmSchulempfehlung::KlasseEintragen);
    connect(btSchuljahr, &QToolButton::clicked, this, &TfrmSchulempfehlung::KlasseEintragen);
    connect(btPrintSchuelerbogen, &QPushButton::clicked, this, &TfrmSchulempfehlung::Schuelerbogen);
    connect(btPreview, &QPushButton::clicked, this, &TfrmSchulempfehlung::Vorschau);
    connect(btHelp, &QPushButton::clicked, this, &TfrmSchulempfehlung::Hilfe);
    connect(btClose, &QPushButton::clicked, this, &TfrmSchulempfehlung::schliessen);
    connect(tbZoom, &QSlider::valueChanged, this, &TfrmSchulempfehlung::LayoutTabelle);
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        // The grades are read when their page comes into view, so stepping through pupils on the
        // text page does not load them.
        if (pcMain->currentWidget() == tbsZensuren)
            ZensurenAufbauen();
    });
    auto *f7 = new QShortcut(QKeySequence(Qt::Key_F7), this);
    connect(f7, &QShortcut::activated, this, &TfrmSchulempfehlung::Suchen);

    resize(1000, 720);
}

TfrmSchulempfehlung::~TfrmSchulempfehlung()
{
    // After Execute this does nothing more, as FAufgeraeumt is already set. It matters for a
    // dialog that was prepared without Execute. eMemo still exists here, because child widgets are
    // deleted after this body.
    aufraeumen();
}

bool TfrmSchulempfehlung::readOnly() const
{
    // Either source is enough: the program's own flag or a connection opened for reading. gProg
    // may be null.
    return (gProg && gProg->ReadOnly) || FDB.isReadOnly();
}

void TfrmSchulempfehlung::Vorbereiten(int ASchuelerID, const QList<int> &ids)
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    FSID = ASchuelerID;
    // Without a list the pupil stands alone in FIDs, and navigationAnpassen then hides both
    // arrows.
    FIDs = ids.isEmpty() ? QList<int>{ASchuelerID} : ids;
    FAufgeraeumt = false;
    const bool ro = readOnly();
    btDeleteBeurteilung->setEnabled(!ro);
    btTextbau->setEnabled(!ro);
    for (QPushButton *b : {btTB_HS, btTB_RS, btTB_GY, btDefHJ_Datum, btDefEM_Datum, SpeedButton1})
        b->setEnabled(!ro);
    btSchuljahr->setEnabled(!ro);
    eMemo->setReadOnly(ro);
    eMemo->setTypographicQuotes(WPTAnsichtOptionen.KorrektAnfuehrungszeichen);
    eMemo->setSpellChecking(!ro);
    btPreview->setEnabled(bool(services().Vorschau));
    btNotiz->setEnabled(bool(services().Notizen));
    btPrintSchuelerbogen->setEnabled(bool(services().Schuelerbogen));
    btSLEOptions->setEnabled(bool(services().Einstellungen));
    {
        const QSignalBlocker block(dbSLESchuljahr);
        dbSLESchuljahr->clear();
        dbSLESchuljahr->addItem(QStringLiteral("--"));
        dbSLESchuljahr->addItems(SLESchuljahre(os::Clock::today().year()));
    }
    schulenFuellen();
    {
        // A new slider value would run LayoutTabelle at once. The table is laid out anyway when
        // ZensurenAufbauen fills it.
        const QSignalBlocker block(tbZoom);
        tbZoom->setValue(UserSettings.SchulempfehlungZoom);
    }
    // Has to come last: schulenFuellen and the year list above clear their boxes and would wipe
    // the pupil's values.
    SchuelerLaden();
}

bool TfrmSchulempfehlung::Execute(int ASchuelerID, const QList<int> &ids)
{
    Vorbereiten(ASchuelerID, ids);
    // Only schliessen sets this to true. Leaving through reject returns false, even if data was
    // saved on the way out.
    FClosingOk = false;
    ui::Presenter::instance().execDialog(this);
    // The zoom is kept whichever way the window was closed.
    UserSettings.SchulempfehlungZoom = tbZoom->value();
    aufraeumen();
    return FClosingOk;
}

void TfrmSchulempfehlung::schulenFuellen()
{
    QStringList schulen;
    try {
        if (dmData)
            DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Abgangschule"), schulen,
                                QStringLiteral("<kein Leerstring>"), false);
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Schulen werden nicht angezeigt."));
        // Drops a list that may have been read halfway. The boxes still get their blank entry, and
        // felderFuellen adds the pupil's own schools, so editing goes on without suggestions.
        schulen.clear();
    }
    for (QComboBox *cb : {dbEW_Schule, dbEM_Schule, dbAM_Schule}) {
        const QSignalBlocker block(cb);
        cb->clear();
        cb->addItem(QString());
        cb->addItems(schulen);
    }
}

void TfrmSchulempfehlung::felderFuellen(const TSLEDaten &d)
{
    // A value the list does not offer is added, so that it shows as stored.
    for (const auto &[cb, wert] : {std::pair{dbEW_Schule, d.EWSchule}, std::pair{dbEM_Schule, d.EMSchule},
                                   std::pair{dbAM_Schule, d.AMSchule}, std::pair{dbSLESchuljahr, d.Schuljahr}})
        if (!wert.isEmpty() && cb->findText(wert) < 0)
            cb->addItem(wert);
    // The four code boxes are not extended with unknown values; setzeText shows such a code in the
    // edit line without a list entry.
    setzeText(dbSLESchuljahr, d.Schuljahr);
    setzeText(dbHJ_SF, d.TR);
    setzeText(dbEW_SF, d.EW);
    setzeText(dbEM_SF, d.EM);
    setzeText(dbAM_SF, d.AM);
    setzeText(dbEW_Schule, d.EWSchule);
    setzeText(dbEM_Schule, d.EMSchule);
    setzeText(dbAM_Schule, d.AMSchule);
    dbHJ_Dat->setText(datumText(d.TRDatum));
    dbEW_Dat->setText(datumText(d.EWDatum));
    dbEM_Dat->setText(datumText(d.EMDatum));
    dbAM_Dat->setText(datumText(d.AMDatum));
    dbEG_Dat->setText(datumText(d.EGDatum));
    dbEG_Zeit->setText(d.EGZeit.isValid() ? d.EGZeit.toString(QStringLiteral("HH:mm")) : QString());
}

// Turns the fields back into a record and writes nothing. Entries that cannot be read are
// collected in *fehler, joined by commas; the string is empty if there are none. The record is
// returned in either case, so a caller has to look at *fehler before storing it.
TSLEDaten TfrmSchulempfehlung::DatenAusFeldern(QString *fehler) const
{
    TSLEDaten d;
    d.Schuljahr = dbSLESchuljahr->currentText().trimmed();
    d.TR = dbHJ_SF->currentText().trimmed();
    d.EW = dbEW_SF->currentText().trimmed();
    d.EM = dbEM_SF->currentText().trimmed();
    d.AM = dbAM_SF->currentText().trimmed();
    d.EWSchule = dbEW_Schule->currentText().trimmed();
    d.EMSchule = dbEM_Schule->currentText().trimmed();
    d.AMSchule = dbAM_Schule->currentText().trimmed();
    QStringList falsch;
    const auto lies = [&falsch](QLineEdit *e, QDate &ziel) {
        const QString t = e->text().trimmed();
        ziel = StrToDateDef(t);
        // An empty field is a valid way to say "no date". Only text that yields no date counts as
        // wrong.
        if (!t.isEmpty() && !ziel.isValid())
            falsch << t;
    };
    lies(dbHJ_Dat, d.TRDatum);
    lies(dbEW_Dat, d.EWDatum);
    lies(dbEM_Dat, d.EMDatum);
    lies(dbAM_Dat, d.AMDatum);
    lies(dbEG_Dat, d.EGDatum);
    const QString zeit = dbEG_Zeit->text().trimmed();
    if (!zeit.isEmpty()) {
        // Accepts both "8:05" and "8.05". An entry such as "25:00" fits neither form and is
        // reported; an empty field leaves the time invalid, meaning none.
        d.EGZeit = QTime::fromString(zeit, QStringLiteral("H:mm"));
        if (!d.EGZeit.isValid())
            d.EGZeit = QTime::fromString(zeit, QStringLiteral("H.mm"));
        if (!d.EGZeit.isValid())
            falsch << zeit;
    }
    if (fehler)
        *fehler = falsch.join(QStringLiteral(", "));
    return d;
}

void TfrmSchulempfehlung::SchuelerLaden()
{
    // Stands outside the try blocks on purpose of order: if it throws, no field and no loaded
    // state has been touched yet, and SchuelerZeigen can go back to the previous pupil. The
    // database reads after it handle their own errors.
    LoadSchueler(FSID, FDB);
    const TZLSchueler &s = *gSchueler;
    try {
        // FGeladen is what the fields are compared with; FGeladenRoh holds the columns as stored.
        // Both go to SLEDatenSchreiben as the state before the edit.
        FGeladen = SLEDatenLesen(FDB, FSID, &FGeladenRoh);
    } catch (const db::Error &e) {
        // Without this reset the previous pupil's values would appear under the new name and serve
        // as the basis for the next save.
        FGeladen = TSLEDaten();
        FGeladenRoh.clear();
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"), MsgText(e.message()), QStringLiteral("W"));
    }
    felderFuellen(FGeladen);

    // Emptied before reading, so a missing or failing photo cannot leave the previous pupil's face
    // in view.
    dbBild->clear();
    dbBild->hide();
    try {
        const QByteArray blob = SLEBildLesen(FDB, FSID);
        // No bytes, or bytes that are not an image Qt can decode, both give a null image, and the
        // label stays hidden.
        const QImage foto = blob.isEmpty() ? QImage() : QImage::fromData(blob);
        if (!foto.isNull()) {
            dbBild->setPixmap(
                QPixmap::fromImage(foto.scaled(dbBild->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            dbBild->show();
        }
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Das Foto wird nicht angezeigt."));
    }

    eMemo->clear();
    FBerichtGeladen.clear();
    try {
        FBerichtGeladen = SLEBerichtLesen(FDB, FSID);
        // A text that cannot be loaded shows as empty, but FBerichtGeladen keeps the stored bytes,
        // which SLEBerichtSchreiben receives as the earlier state.
        if (!FBerichtGeladen.isEmpty() && !eMemo->loadData(FBerichtGeladen, wp::Format::Auto))
            eMemo->clear();
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Der Bericht wird nicht angezeigt."));
        eMemo->clear();
    }
    // A text 17 cm wide without margins, tab stops every 1.5 cm.
    wp::PageSetup seite = eMemo->wpDocument().pageSetup();
    // In twips: 17 / 2.54 * 1440 = 9637.8, rounded up. The tab distance below is in pixels
    // instead; at 96 dpi 1.5 cm is about 56.7.
    seite.paperWidth = 9638;
    seite.marginLeft = seite.marginRight = 0;
    eMemo->wpDocument().setPageSetup(seite);
    eMemo->setTabStopDistance(1.5 / 2.54 * eMemo->logicalDpiX());
    eMemo->refreshPages();
    // Belongs after the loading and the page setup, which may mark the document as changed.
    // Otherwise Speichern would ask about a text nobody has touched.
    eMemo->setModified(false);
    // An open text block picker is brought up to date with the new pupil. Its errors are caught
    // here so that the name, the grades and the arrows below are still updated.
    if (frmTBSelectZeugnis) {
        try {
            frmTBSelectZeugnis->UpdateDaten();
        } catch (const std::exception &e) {
            ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"),
                              MsgText(FehlerText(e)), QStringLiteral("W"));
        }
    }
    lbName->setText(s.Name + QStringLiteral(", ") + s.Vorname + QStringLiteral("   ") + s.Klasse);
    if (pcMain->currentWidget() == tbsZensuren)
        ZensurenAufbauen();
    navigationAnpassen();
}

void TfrmSchulempfehlung::navigationAnpassen()
{
    // indexOf gives -1 for a pupil outside the list, which hides both arrows. In a list of three,
    // position 0 shows just "next", position 1 both and position 2 just "previous".
    const int pos = int(FIDs.indexOf(FSID));
    btPrior->setVisible(pos > 0);
    btNext->setVisible(pos >= 0 && pos < FIDs.size() - 1);
}

// True means that the fields no longer hold the user back, not that something was written: it is
// also the answer for a read-only database and for unchanged fields. Unreadable dates or times are
// reported before the comparison, so they are not stored as empty.
bool TfrmSchulempfehlung::DatenPosten()
{
    if (readOnly())
        return true;
    QString falsch;
    const TSLEDaten d = DatenAusFeldern(&falsch);
    if (!falsch.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Daten"),
                          MsgText(falsch) + QStringLiteral(" kann nicht als Datum oder Uhrzeit gelesen werden.<br><br>"
                                                           "Bitte geben Sie Daten in der Form TT.MM.JJJJ und "
                                                           "Uhrzeiten in der Form hh:mm ein."),
                          QStringLiteral("W"));
        return false;
    }
    if (d == FGeladen)
        return true;
    if (!schreibenOderMelden(
            this, [&] { return SLEDatenSchreiben(FDB, FSID, FGeladenRoh, FGeladen, d); },
            [&] { FGeladen = SLEDatenLesen(FDB, FSID, &FGeladenRoh); }, [&] { FGeladen = d; }))
        return false;
    FGeladen = d;
    try {
        // The returned record is dropped on purpose; only the raw columns are wanted. FGeladen
        // already equals what was typed.
        SLEDatenLesen(FDB, FSID, &FGeladenRoh); // the columns as now stored, for the next save
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die gespeicherten Angaben werden nicht neu gelesen."));
        FGeladenRoh.clear();
    }
    return true;
}

// The gate before a change of pupil, the preview, the notes and closing. The fields are stored
// without a question, the text only after a yes. It works on FSID, so it must run before FSID
// moves to another pupil.
bool TfrmSchulempfehlung::Speichern()
{
    if (readOnly())
        return true;
    if (!DatenPosten())
        return false;
    if (!eMemo->isModified())
        return true;
    // A no lets the caller continue and leaves the text marked as changed. Loading another pupil
    // then discards it; after the preview or the notes it is still in the editor, and the question
    // comes again.
    if (jaNein(this, QStringLiteral("Möchten Sie die Daten für ") + lbName->text() + QStringLiteral(" speichern?")) != 1)
        return true;
    // Plain text goes to the database; formatting in the editor is not part of what is passed on.
    const QString text = eMemo->toPlainText();
    if (!schreibenOderMelden(
            this, [&] { return SLEBerichtSchreiben(FDB, FSID, FBerichtGeladen, text); },
            [&] { FBerichtGeladen = SLEBerichtLesen(FDB, FSID); }, [&] { eMemo->setModified(false); }))
        return false;
    // The text just written becomes the state the next save starts from.
    FBerichtGeladen = text.toUtf8();
    eMemo->setModified(false);
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return true;
}

void TfrmSchulempfehlung::Naechster()
{
    schritt(1);
}

void TfrmSchulempfehlung::Vorheriger()
{
    schritt(-1);
}

void TfrmSchulempfehlung::schritt(int richtung)
{
    const int pos = int(FIDs.indexOf(FSID));
    // The limits are checked before saving, so a step beyond either end has no effect and asks
    // nothing.
    if (pos < 0 || pos + richtung < 0 || pos + richtung >= FIDs.size())
        return;
    if (!Speichern())
        return;
    SchuelerZeigen(FIDs.at(pos + richtung));
}

// Switches to `sid` and reloads; saving is up to the caller. Passing the present FSID serves as a
// refresh, as KlasseEintragen does.
bool TfrmSchulempfehlung::SchuelerZeigen(int sid)
{
    const int bisher = FSID;
    // A copy, not a reference: LoadSchueler changes the global pupil, and the catch block needs
    // the old contents to put back.
    const TZLSchueler gezeigt = *gSchueler;
    FSID = sid;
    try {
        SchuelerLaden();
        return true;
    } catch (const db::Error &e) {
        // Nothing of the other pupil was read: the one in view stays, with what was typed.
        FSID = bisher;
        *gSchueler = gezeigt;
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
}

bool TfrmSchulempfehlung::GeheZu(int sid)
{
    // The search can return pupils outside the list, and the dialog stays within FIDs. This does
    // not save; Suchen has done so before.
    if (!FIDs.contains(sid)) {
        ShowPlainMessage(
            QStringLiteral("Der ausgewählte Schüler gehört nicht zu der im Hauptfenster ausgewählten Klasse."));
        return false;
    }
    return SchuelerZeigen(sid);
}

void TfrmSchulempfehlung::Suchen()
{
    const int id = TfrmSchuelerSuchen::Execute(this);
    // A negative id means that no pupil was chosen. It is tested first, so a cancelled search does
    // not bring up the question about saving.
    if (id < 0 || !Speichern())
        return;
    GeheZu(id);
}

void TfrmSchulempfehlung::pickerVerstecken()
{
    if (frmTBSelectZeugnis && frmTBSelectZeugnis->isVisible())
        frmTBSelectZeugnis->hide();
}

// Common way into the editor for text blocks, short codes and the first name. Formatted blocks and
// plain text need different calls, and the change mark is set only if the insertion succeeded.
void TfrmSchulempfehlung::einfuegen(const QString &text)
{
    const bool ok = IsRichTBText(text) ? eMemo->insertFormatted(text.toUtf8()) : eMemo->insertText(text);
    if (ok)
        eMemo->setModified(true);
}

void TfrmSchulempfehlung::Textbausteine()
{
    if (!gTextbausteine || readOnly())
        return;
    // The area has to be set before the picker opens. MarkiertenTextSpeichern files new blocks
    // under the same "SLE".
    gTextbausteine->ABereich = QStringLiteral("SLE");
    ShowTBSelectZeugnis(this, eMemo, false);
}

void TfrmSchulempfehlung::TextbausteinTabelle()
{
    if (!gTextbausteine || (gProg && !gProg->CheckPWAdmin()))
        return;
    gTextbausteine->ShowTBTable(this);
}

bool TfrmSchulempfehlung::TBCodeDialog()
{
    if (!gTextbausteine || readOnly())
        return false;
    // An empty text is taken as nothing chosen, and the editor stays unchanged.
    const TTBCodeText tb = gTextbausteine->GetTB();
    if (tb.Text.isEmpty())
        return false;
    einfuegen(tb.Text);
    return true;
}

bool TfrmSchulempfehlung::TBButton(const QString &code)
{
    if (!gTextbausteine || readOnly())
        return false;
    const QString roh = gTextbausteine->GetTBText(code);
    // Tested on the text before trimming, so the message appears when the code has no text, not
    // when trimming leaves nothing.
    if (roh.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Es existiert kein Textbaustein mit dem Kürzel ") + code);
        return false;
    }
    einfuegen(gTextbausteine->TrimTBString(roh));
    eMemo->setModified(true);
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    eMemo->setFocus();
    return true;
}

// Replaces the short code before the cursor by its text. eventFilter calls this when # is typed
// and swallows the character: if "xy" is a known code, typing "xy#" leaves its text and no #. The
// result is false when nothing was inserted, even though an unknown word was removed.
bool TfrmSchulempfehlung::Kurzcode()
{
    if (readOnly())
        return false;
    const QTextCursor c = TBKurzcodeAmCursor(eMemo->textCursor());
    const QString wort = c.selectedText();
    if (wort.isEmpty())
        return false;
    const QString text = SLEKurzcodeText(wort);
    // The word goes whether or not it stands for something.
    eMemo->setTextCursor(c);
    if (text.isEmpty()) {
        eMemo->textCursor().removeSelectedText();
        eMemo->setModified(true);
        return false;
    }
    einfuegen(text);
    return true;
}

void TfrmSchulempfehlung::BegruendungLoeschen()
{
    if (readOnly())
        return;
    pickerVerstecken();
    if (jaNein(this, QStringLiteral("Möchten Sie den Text im Feld \"Begründung\" wirklich löschen?")) != 1)
        return;
    eMemo->clear();
    // Nothing is deleted in the database yet. The mark makes Speichern offer to store the empty
    // text; without it the emptied field could be passed over.
    eMemo->setModified(true);
    ui::Presenter::instance().signal(QStringLiteral("signal"));
}

void TfrmSchulempfehlung::MarkiertenTextSpeichern()
{
    if (!gTextbausteine || (gProg && !gProg->CheckPWAdmin()))
        return;
    const QString auswahl = eMemo->textCursor().selectedText();
    if (auswahl.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Bitte zunächst den gewünschten Text mit der Maus markieren"));
        return;
    }
    QString text = auswahl;
    // Qt returns paragraph and line breaks in a selection as the Unicode separators, not as
    // newlines. Both become #, so two paragraphs "A" and "B" are handed over as "A#B".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('#'));
    text.replace(QChar::LineSeparator, QLatin1Char('#'));
    gTextbausteine->DLGTBNewFromText(QString(), text, QStringLiteral("SLE"), 0, false, this);
}

void TfrmSchulempfehlung::Optionen()
{
    if (!services().Einstellungen || (gProg && !gProg->CheckPWAdmin()))
        return;
    services().Einstellungen(this);
}

void TfrmSchulempfehlung::Vorschau()
{
    if (!services().Vorschau)
        return;
    pickerVerstecken();
    // Runs before the form name is checked, so the data is dealt with even if the preview then
    // does not open.
    if (!Speichern())
        return;
    const QString formular = UserSettings.Auswahlformular.trimmed();
    // The setting names a file of the recommendation folder, never a path elsewhere.
    if (!SLEFormularnameGueltig(formular)) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht gefunden"),
                          QStringLiteral("Der Formularname ") + MsgText(formular) +
                              QStringLiteral(" ist ungültig.<br><br>Bitte wählen Sie in den Einstellungen (Schulempfehlung) "
                                             "ein Formular aus dem Ordner \"Schullaufbahnempfehlung\"."),
                          QStringLiteral("W"));
        return;
    }
    services().Vorschau(this, formular);
}

void TfrmSchulempfehlung::Notizen()
{
    if (!services().Notizen)
        return;
    if (!Speichern())
        return;
    services().Notizen(this, FSID);
}

void TfrmSchulempfehlung::Schuelerbogen()
{
    if (!services().Schuelerbogen)
        return;
    pickerVerstecken();
    // Empties the shared report card object before the count, so this happens even when no sheet
    // is produced.
    if (gZeugnis)
        gZeugnis->Clear();
    int anzahl = 0;
    try {
        anzahl = FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM zeugnisse WHERE SchuelerID=:SID AND (Formulartyp=:Formulartyp)"),
                            {{QStringLiteral("SID"), FSID}, {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}})
                     .toInt();
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"), MsgText(e.message()), QStringLiteral("W"));
        return;
    }
    // Only report cards of form type KVZ are counted. With none the sheet would have no grades to
    // list, so the service is not called.
    if (anzahl == 0) {
        ShowPlainMessage(QStringLiteral("Für diesen Schüler sind noch keine Zeugnisse vorhanden.\nEs kann daher kein "
                                        "Schülerbogen mit Zensurenübersicht erstellt werden."));
        return;
    }
    services().Schuelerbogen(this, FSID);
}

void TfrmSchulempfehlung::KlasseEintragen()
{
    if (readOnly()) {
        ShowPlainMessage(kNurLesen);
        return;
    }
    // The fields are stored first because the reload below fills them from the database again.
    // Unreadable or unsaved fields stop the class-wide entry here.
    if (!DatenPosten())
        return;
    TfrmSchuelerdatenSLEUpdate dialog(FDB, this);
    dialog.Execute(gSchueler ? gSchueler->Klasse : QString());
    // Reloads whatever Execute returned, since a run may have changed this pupil's year and dates
    // as well.
    SchuelerZeigen(FSID);
}

void TfrmSchulempfehlung::ZensurenAufbauen()
{
    pickerVerstecken();
    // Keeps the user from stepping on or closing while the listing is being loaded.
    for (QWidget *w : std::initializer_list<QWidget *>{btNext, btPrior, btClose})
        w->setEnabled(false);
    // An empty range makes Qt show a running bar without a percentage.
    pbFortschritt->setRange(0, 0);
    pbFortschritt->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes the wait cursor, the progress bar and the locked buttons on each way out, including
    // an exception from Laden.
    const auto fertig = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        pbFortschritt->hide();
        for (QWidget *w : std::initializer_list<QWidget *>{btNext, btPrior, btClose})
            w->setEnabled(true);
    });
    // A failed listing shows as no report card.
    FZensuren->Laden(FDB, FSID, DatabaseSettings.AVSVStufenFormat);
    const bool karten = FZensuren->Anzahl() > 0;
    sg->setVisible(karten);
    btPrintSchuelerbogen->setVisible(karten);
    lbDurchschnittsnoten->setVisible(karten);
    lbKeinZeugnis->setVisible(!karten);
    // Follows the loading because the column widths are measured from the cells just filled.
    LayoutTabelle();
}

void TfrmSchulempfehlung::LayoutTabelle()
{
    const int stufe = tbZoom->value();
    // Step 1 is the normal size: -2 gives 0.7, 1 gives 1.0 and 10 gives 1.9. A step outside the
    // range falls back to 1.0.
    sg->setZoom(stufe >= -2 && stufe <= 10 ? 1.0 + (stufe - 1) * 0.1 : 1.0);
    ui::StringGridModel *m = sg->grid();
    // Without subject columns there is nothing to lay out, and the fixed column numbers used below
    // might not exist.
    if (m->gridCols() <= TSLEZensuren::ErsteFachSpalte)
        return;
    QFont f = sg->font();
    // Must match the point size set in the colour callback; otherwise the widths are measured for
    // another font than the one drawn.
    f.setPointSize(10);
    const QFontMetrics fm(f);
    for (int col = 0; col < m->gridCols(); ++col) {
        int w = col >= TSLEZensuren::ErsteFachSpalte ? fm.height() + 12 : 30;
        // Subject columns leave out the heading row, so a long subject name does not widen a
        // column of short grades. They start at the font height plus 12, the others at 30. A cell
        // text 40 pixels wide then asks for 56.
        for (int row = col >= TSLEZensuren::ErsteFachSpalte ? 1 : 0; row < m->gridRows(); ++row)
            w = qMax(w, fm.horizontalAdvance(m->cell(row, col)) + 16);
        // The extra 20 pixels make room for the report card symbol that the colour callback adds
        // in this column.
        sg->setGridColumnWidth(col, w + (col == TSLEZensuren::HalbjahrSpalte ? 20 : 0));
    }
    sg->setGridColumnWidth(TSLEZensuren::KlasseSpalte, sg->gridColumnWidth(TSLEZensuren::KlasseSpalte) + 20);
    // Width 0 takes the column out of sight while the ids remain in the grid.
    sg->setGridColumnWidth(TSLEZensuren::IDSpalte, 0);
    const int d0 = FZensuren->ErsteDurchschnittsSpalte();
    for (int i = 1; i <= 3; ++i) // "(D1)" to "(D3)"
        sg->setGridColumnWidth(d0 + i, 0);
}

void TfrmSchulempfehlung::ZeugnisZeigen(int row)
{
    const int zid = FZensuren->ZeugnisID(row);
    // Rows without a report card give no positive id, and double-clicking them does nothing.
    if (zid > 0)
        PreviewZeugnisID(FDB, zid, QString(), QString());
}

void TfrmSchulempfehlung::Hilfe()
{
    ShowRTFMessage(QStringLiteral("RFT_InfoSchulempfehlung"), QStringLiteral(" Hilfe"));
}

// Sees the editor's keys before the editor does; returning true keeps them from it. The function
// keys are consumed even in a read-only database, where the methods behind them do nothing.
bool TfrmSchulempfehlung::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eMemo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_F12: TBCodeDialog(); return true;
        case Qt::Key_F11: Textbausteine(); return true;
        case Qt::Key_F5:
            if (!readOnly() && gSchueler)
                einfuegen(gSchueler->Vorname + QLatin1Char(' '));
            return true;
        default: break;
        }
        // Compares the typed character, not the key code, because # lies on different keys
        // depending on the keyboard layout.
        if (k->text() == QLatin1String("#") && !readOnly()) {
            Kurzcode();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSchulempfehlung::aufraeumen()
{
    if (FAufgeraeumt)
        return;
    FAufgeraeumt = true;
    // The picker is global and may belong to another editor. It is removed only if it points to
    // this eMemo, which is about to go away. deleteLater leaves the deletion to the event loop, so
    // events still running in the picker can finish.
    if (frmTBSelectZeugnis && frmTBSelectZeugnis->AWPT == eMemo) {
        frmTBSelectZeugnis->hide();
        frmTBSelectZeugnis->deleteLater();
    }
}

void TfrmSchulempfehlung::schliessen()
{
    pickerVerstecken();
    if (!Speichern())
        return;
    FClosingOk = true;
    // done() closes the window without going through reject, so the question about saving is not
    // asked twice.
    done(QDialog::Accepted);
}

// Qt sends Escape and the window's close button here. A failed save keeps the window open;
// FClosingOk stays false, which Execute reports to its caller.
void TfrmSchulempfehlung::reject()
{
    pickerVerstecken();
    if (!Speichern())
        return;
    QDialog::reject();
}
