/*
 * Builds the tabbed dialog behind both column-list settings and moves its values between the
 * widgets, the global settings and the database. The constructor lays out the widgets and loads
 * the named lists; execute() then fills in the current column list and options and shows the
 * dialog. Closing goes through done(), which on acceptance first writes column list and options
 * with Uebernehmen() and then, accepted or not, lets Schliessen() store the named lists if they
 * changed. Cancelling therefore discards the edited column list and the options but keeps saved,
 * deleted or imported named lists. FArt decides the options shown, the settings written and the
 * database entry used.
 */
#include "grades/fZensurentabelleAnpassen.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "grades/fZensurentabelle.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/fZeugnisnotenDX.h"
#include "reportcards/fFormularAuswahl.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCollator>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {
// Category under which both list kinds are read and written; einstellungName() supplies the entry
// within it, so changing either one loses sight of the lists already stored.
const QString kKategorie = QStringLiteral("F-LISTEN");

// Decides by code point which typed characters a column list may contain. The two upper ranges
// take in Ä, Ö, Ü and ä, ö, ü along with the other characters lying between them. ß (U+00DF) falls
// between the ranges and is refused, as is a space.
bool zeichenErlaubt(QChar ch)
{
    const char16_t u = ch.unicode();
    return ch == u',' || ch == u'-' || ch == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z') || (u >= 0x00C4 && u <= 0x00DC) || (u >= 0x00E4 && u <= 0x00FC);
}

// One check box of the options page: name becomes its object name, text its caption. The captions
// contain umlauts in narrow literals, which is why the constructor decodes them as UTF-8.
struct Option {
    const char *name;
    const char *text;
};
}  // namespace

// Creates widgets, menu and connections once for the given kind. Current settings are not read
// here but in execute(), so an instance that is only constructed shows unchecked options and an
// empty column list.
TfrmSpaltenlistenDialog::TfrmSpaltenlistenDialog(TFaecherlistenArt art, QWidget *parent) : QDialog(parent), FArt(art)
{
    const bool tabelle = art == TFaecherlistenArt::Zensurentabelle;
    auto *lay = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    lay->addWidget(tabs, 1);

    auto *seite = new QWidget(tabs);
    auto *s = new QVBoxLayout(seite);
    s->addWidget(new QLabel(QStringLiteral("Fächerkürzel (durch Komma getrennt):"), seite));
    eFach = new QLineEdit(seite);
    eFach->setObjectName(QStringLiteral("eFach"));
    eFach->setToolTip(QStringLiteral("Hier Fächerkürzel durch Komma getrennt eintragen"));
    // Lets eventFilter() see key presses before the line edit does. Text put in by setText(), as
    // when a list is picked or a template is read, does not pass through that filter.
    eFach->installEventFilter(this);
    s->addWidget(eFach);
    auto *knoepfe = new QHBoxLayout;
    auto *btSpeichern = new QPushButton(QStringLiteral("Speichern"), seite);
    btSpeichern->setObjectName(QStringLiteral("btSpeichern"));
    btLoeschen = new QPushButton(QStringLiteral("Löschen"), seite);
    btLoeschen->setObjectName(QStringLiteral("btLoeschen"));
    btLoeschen->setEnabled(false);
    auto *btFormular = new QPushButton(QStringLiteral("Fächer aus Formular"), seite);
    btFormular->setObjectName(QStringLiteral("btFaecherAusFormular"));
    for (QPushButton *b : {btSpeichern, btLoeschen, btFormular}) {
        // Push buttons in a QDialog are auto-default, so Enter in the line edit could otherwise
        // press one of these instead of OK.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch();
    s->addLayout(knoepfe);
    s->addWidget(new QLabel(QStringLiteral("Gespeicherte Fächerlisten:"), seite));
    lbListe = new QListWidget(seite);
    lbListe->setObjectName(QStringLiteral("lbListe"));
    lbListe->setContextMenuPolicy(Qt::CustomContextMenu);
    s->addWidget(lbListe, 1);
    tabs->addTab(seite, QStringLiteral("Fächerauswahl"));

    auto *optionen = new QWidget(tabs);
    auto *o = new QVBoxLayout(optionen);
    // The order of these entries is a contract: FOptionen keeps it, and execute(), Uebernehmen()
    // and Standardwerte() address the boxes by position. Inserting an entry at position 2, for
    // example, shifts every later setting onto the wrong box unless those methods change as well.
    const QList<Option> liste =
        tabelle ? QList<Option>{{"cbVorzensurenZeigen", " Vorzensuren anzeigen (Zensuren des Vorhalbjahrs)"},
                                {"cbZensurensprungWarnung", " Zensurensprünge markieren (violett)"},
                                {"cbNotenstufenFarbig", " Notenstufen farbig markieren (1,2 = grün   3,4 = gelb   4- = orange   5,6 = rot)"},
                                {"cbZTBMarkAktuelleZeile", " Aktuelle Tabellenzeile farbig markieren"},
                                {"cbZensurentabelleToolsAusblenden", " Noteneingabeschalter über der Tabelle ausblenden"},
                                {"cbSpeichernEinzelfachErlauben", " Beim Speichern die Möglichkeit zum Speichern von Einzelfächern anzeigen"}}
                : QList<Option>{{"cbShowDurchschnitt", " D   (Gesamtdurchschnitt)"},
                                {"cbShowDurchschnittD1D2D3", " D1, D2, D3  "},
                                {"cbShowDurchschnittDGS1", " DGS1, DGS2, DGS3    (Grundschule)"},
                                {"cbShowDurchschnittDX", " DX1, DX2, DX3"},
                                {"cbZensurensprungWarnung", " Zensurensprünge farbig markieren (violett)"},
                                {"cbNotenstufenFarbig", " Notenstufen farbig markieren (1,2 = grün   3,4 = gelb   4- = orange   5,6 = rot)"},
                                {"cbEmpfehlung", " Felder für Schulempfehlung / Schulabschluss anzeigen"}};
    for (const Option &opt : liste) {
        auto *cb = new QCheckBox(QString::fromUtf8(opt.text), optionen);
        cb->setObjectName(QLatin1String(opt.name));
        FOptionen << cb;
        o->addWidget(cb);
    }
    if (!tabelle)
        o->addWidget(new QLabel(QStringLiteral(
            "D = Durchschnitt über alle Fächer\r\nDGS1 = Durchschnitt (DE + MA + SU)\r\nDGS2 = Durchschnitt (DE + MA + FS + "
            "SU)\r\nDGS3 = Durchschnitt (2xDE + 2xMA + SU)\r\nD1 = Durchschnitt Pflichtfächer (PF + WPF)\r\nD2 = "
            "Durchschnitt DE + MA + EN\r\nD3 = Durchschnitt PF+WPF ohne DE, MA, EN, FS\r\n\r\n(Noten im A- und E-Kurs "
            "werden bei der Durchschnittsberechnung um eine Note besser bewertet)"), optionen));
    auto *unten = new QHBoxLayout;
    if (tabelle) {
        auto *std = new QPushButton(QStringLiteral("Standardwerte"), optionen);
        std->setObjectName(QStringLiteral("btStandardwerte"));
        std->setToolTip(QStringLiteral("Einstellungen auf Standardwerte zurücksetzen"));
        connect(std, &QPushButton::clicked, this, &TfrmSpaltenlistenDialog::Standardwerte);
        auto *nkz = new QPushButton(QStringLiteral("Notenkürzel ändern"), optionen);
        nkz->setObjectName(QStringLiteral("btNotenkuerzel"));
        connect(nkz, &QPushButton::clicked, this,
                [] { DLGAuswahldatenEdit(QStringLiteral("NKZ"), QStringLiteral("Notenkürzel")); });
        unten->addWidget(std);
        unten->addWidget(nkz);
    } else {
        auto *dx = new QPushButton(QStringLiteral("Durchschnittsnoten"), optionen);
        dx->setObjectName(QStringLiteral("btDurchschnittsnoten"));
        dx->setToolTip(QStringLiteral("Berechnung der Durchschnittsnoten anpassen"));
        connect(dx, &QPushButton::clicked, this, [this] {
            if (gProg && !gProg->CheckPWAdmin())
                return;
            TfrmZeugnisnotenDX(this).execute();
        });
        unten->addWidget(dx);
    }
    unten->addStretch();
    o->addLayout(unten);
    o->addStretch();
    tabs->addTab(optionen, QStringLiteral("Tabelleneigenschaften"));

    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btOK"));
    box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
    // QDialog::accept and QDialog::reject both end in the virtual done(), so OK and Abbrechen need
    // no saving code of their own here.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);

    // Entries are later found by their position in actions(), where separators count too.
    // menueAktualisieren() relies on these positions, and the template button triggers whichever
    // action is last.
    FListenMenu = new QMenu(this);
    FListenMenu->addAction(QStringLiteral("Fächerauswahl speichern"), this, &TfrmSpaltenlistenDialog::ListeSpeichern);
    FListenMenu->addAction(QStringLiteral("Fächerauswahl löschen"), this, &TfrmSpaltenlistenDialog::ListeLoeschen);
    FListenMenu->addSeparator();
    FListenMenu->addAction(QStringLiteral("Fächerlisten in Datei speichern..."), this,
                           &TfrmSpaltenlistenDialog::ListenExportieren);
    FListenMenu->addAction(QStringLiteral("Fächerlisten aus Datei einlesen..."), this,
                           &TfrmSpaltenlistenDialog::ListenImportieren);
    FListenMenu->addSeparator();
    FListenMenu->addAction(QStringLiteral("Fächer auf Zeugnisformular übernehmen..."), this, [this] {
        TfrmFormularAuswahl auswahl(this);
        auswahl.Directory = gProg ? gProg->TemplateDir() : QString();
        auswahl.FileExtension = QStringLiteral("KVZ");
        // The two controls are looked up by object name in the template chooser and disabled for
        // this use; a name that is not found is skipped.
        for (const char *name : {"cbEigenerZeugniskopf", "btKopfBerarbeiten"})
            if (QWidget *w = auswahl.findChild<QWidget *>(QLatin1String(name)))
                w->setEnabled(false);
        // Only a confirmed choice whose file exists is read. FaecherAusFormular() then replaces
        // the text of the line edit and leaves the named lists alone.
        if (auswahl.Execute(QStringLiteral("Zeugnis ") + (gSchule ? gSchule->bundesland : QString()), QString()) &&
            QFileInfo::exists(auswahl.FileName))
            FaecherAusFormular(auswahl.FileName);
    });
    connect(lbListe, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The entries' enabled state is refreshed just before opening, since text and selection
        // may have changed since the last time. The position arrives in viewport coordinates, so
        // it is the viewport that maps it to the screen.
        menueAktualisieren();
        FListenMenu->exec(lbListe->viewport()->mapToGlobal(pos));
    });
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmSpaltenlistenDialog::ListeSpeichern);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmSpaltenlistenDialog::ListeLoeschen);
    // Runs the same code as the menu entry by triggering the last action, so the template entry
    // has to stay at the end of the menu.
    connect(btFormular, &QPushButton::clicked, this, [this] { FListenMenu->actions().constLast()->trigger(); });
    connect(lbListe, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ListeWaehlen(item->text()); });

    // Must come after the widgets exist: loading fills lbListe, switches btLoeschen and may
    // already show a message with this dialog as parent.
    listenLaden();
    resize(620, 520);
}

// Database entry of the named lists, separate for each kind, so the two dialogs do not share their
// lists.
QString TfrmSpaltenlistenDialog::einstellungName() const
{
    return FArt == TFaecherlistenArt::Zensurentabelle ? QStringLiteral("FL-ZTB") : QStringLiteral("FL-ZUE");
}

// Returns a reference into the global UserSettings, not a copy: execute() reads through it and
// Uebernehmen() assigns through it. The method is const only because the dialog itself stays
// unchanged.
QString &TfrmSpaltenlistenDialog::spaltenliste() const
{
    return FArt == TFaecherlistenArt::Zensurentabelle ? UserSettings.Zensurentabelle : UserSettings.Zensurenuebersicht;
}

// Looks for named lists in three places, each tried only when the one before gave nothing: the
// database, an ini file in the database folder, then the defaults for the kind and the school's
// state. Each entry is one line of the form name=columns.
void TfrmSpaltenlistenDialog::listenLaden()
{
    FFaecherliste.clear();
    try {
        // Any kind of line break separates entries and blank lines are dropped: "A=DE\r\n\r\nB=MA"
        // gives the two entries "A=DE" and "B=MA".
        if (gOptions)
            FFaecherliste = gOptions->ReadDBTXT(kKategorie, einstellungName(), QString())
                                .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
        // Stays empty when there is no data module, and the test below then skips the file.
        const QString alt = dmData ? QDir(dmData->GetDBDir())
                                         .filePath(FArt == TFaecherlistenArt::Zensurentabelle
                                                       ? QStringLiteral("zensurentabelle.ini")
                                                       : QStringLiteral("zensurenuebersicht.ini"))
                                   : QString();
        if (FFaecherliste.isEmpty() && !alt.isEmpty() && QFileInfo::exists(alt) && FaecherlistenLesen(alt, FFaecherliste))
            ShowMessageDialog(this, QStringLiteral("Update Fächerliste"),
                              QStringLiteral("Die Fächerliste wurde aus einer älteren Programmversion übernommen"),
                              QStringLiteral("I"));
    } catch (const std::exception &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die F\u00E4cherliste wird nicht angezeigt."));
        // Drops whatever was read before the failure, so that the defaults below take over instead
        // of a partial list.
        FFaecherliste.clear();
    }
    if (FFaecherliste.isEmpty())
        FFaecherliste = FaecherlistenVorgaben(FArt, gSchule ? gSchule->bundesland : QString());
    listboxFuellen();
    // Loading does not count as a change: Schliessen() writes nothing back until the user has
    // worked on the lists, so defaults are not stored just by opening the dialog.
    mChangedListen = false;
}

// Sorts FFaecherliste itself and rebuilds the list box from it, so the sorted order is also the
// one later stored or exported. German collation puts "Ä" next to "A" instead of after "Z", and
// case is ignored.
void TfrmSpaltenlistenDialog::listboxFuellen()
{
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(FFaecherliste.begin(), FFaecherliste.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    lbListe->clear();
    for (const QString &zeile : std::as_const(FFaecherliste))
        lbListe->addItem(FaecherlisteName(zeile));
    // Clearing the box has also dropped the selection, so there is nothing to delete until a list
    // is picked again.
    btLoeschen->setEnabled(false);
}

void TfrmSpaltenlistenDialog::menueAktualisieren()
{
    const QList<QAction *> a = FListenMenu->actions();
    a.at(0)->setEnabled(!eFach->text().isEmpty());
    // A list widget can have a current item that is not selected, hence both tests.
    a.at(1)->setEnabled(lbListe->currentItem() && lbListe->currentItem()->isSelected());
    a.at(4)->setEnabled(!FFaecherliste.isEmpty());
}

// Filters typing in eFach: returning true swallows the key, returning false hands it on to the
// line edit. With "d" the key passes; with a space or ";" nothing appears.
bool TfrmSpaltenlistenDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eFach && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, and those producing a control character, such as
        // Return, Tab or Ctrl+V, must get through or editing and shortcuts would stop working in
        // the field.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || text.at(0).category() == QChar::Other_Control)
            return false;  // Backspace and navigation keys
        if (!zeichenErlaubt(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Copies the columns of the first entry with this name into the line edit and marks it in the box.
// The search runs over FFaecherliste because the box holds only names. An unknown name leaves the
// text as it is and disables deleting.
void TfrmSpaltenlistenDialog::ListeWaehlen(const QString &name)
{
    for (const QString &zeile : std::as_const(FFaecherliste))
        if (FaecherlisteName(zeile) == name) {
            eFach->setText(FaecherlisteSpalten(zeile));
            const QList<QListWidgetItem *> items = lbListe->findItems(name, Qt::MatchExactly);
            if (!items.isEmpty())
                lbListe->setCurrentItem(items.first());
            btLoeschen->setEnabled(true);
            return;
        }
    btLoeschen->setEnabled(false);
}

// Adds the current column text as a new named list. An existing name is refused, not overwritten,
// so changing a list means deleting it first or choosing another name. The entry reaches the
// database only when the dialog closes.
bool TfrmSpaltenlistenDialog::ListeSpeichern()
{
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(FArt == TFaecherlistenArt::Zensurentabelle ? QStringLiteral("Fächerauswahl als Fächerliste speichern unter")
                                                                    : QStringLiteral("Fächerauswahl speichern unter"));
    input.setLabelText(QStringLiteral("Bezeichnung"));
    if (ui::Presenter::instance().execDialog(&input) != QDialog::Accepted)
        return false;
    const QString name = input.textValue();
    if (!lbListe->findItems(name, Qt::MatchExactly).isEmpty()) {
        if (FArt == TFaecherlistenArt::Zensurentabelle)
            ShowMessageDialog(this, QStringLiteral("Fächerliste speichern"),
                              QStringLiteral("Eine Fächerliste mit dieser Bezeichnung existiert bereits.<br><br>Speichern "
                                             "Sie die Liste unter einer anderen Bezeichnung."),
                              QStringLiteral("I"));
        else
            ShowPlainMessage(QStringLiteral("Eine Fächerliste mit dieser Bezeichnung existiert bereits.\r\nSpeichern Sie "
                                            "die Liste unter einer anderen Bezeichnung."));
        return false;
    }
    if (!name.isEmpty()) {
        // With the name "Klasse 5" and the text "DE,MA " the entry becomes "Klasse 5=DE,MA", the
        // form that FaecherlisteName() and FaecherlisteSpalten() take apart again.
        FFaecherliste << name + QLatin1Char('=') + eFach->text().trimmed();
        listboxFuellen();
    }
    mChangedListen = true;
    return !name.isEmpty();
}

// Removes the current list after confirmation, from FFaecherliste and from the box. False means
// that nothing was current or the question was not answered with the first button.
bool TfrmSpaltenlistenDialog::ListeLoeschen()
{
    QListWidgetItem *item = lbListe->currentItem();
    if (!item)
        return false;
    // Copied because the item is destroyed further down, while the name is still needed to find
    // the entry.
    const QString name = item->text();
    if (ShowQuestionDialog(this, QStringLiteral("Fächerliste löschen"),
                           QStringLiteral("Möchten Sie die gespeicherte Fächerliste mit der Bezeichnung <b>\"") +
                               MsgText(name) + QStringLiteral("\"</b> wirklich löschen?"),
                           QStringLiteral("Löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    for (qsizetype i = 0; i < FFaecherliste.size(); ++i)
        if (FaecherlisteName(FFaecherliste.at(i)) == name) {
            FFaecherliste.removeAt(i);
            // Stops after the first match; the index would no longer fit the shortened list.
            break;
        }
    // Deleting the item also takes it out of the widget, and the others keep their order, so the
    // box need not be rebuilt.
    delete item;
    mChangedListen = true;
    btLoeschen->setEnabled(false);
    return true;
}

// Writes the lists as they stand in the dialog, including changes not yet in the database. An
// empty file name means cancelled; a failed write is reported and also returns false.
bool TfrmSpaltenlistenDialog::ListenExportieren()
{
    const QString datei =
        ZLSpeichernUnter(this, QStringLiteral("Fächerlisten speichern unter"), FOrdner,
                         QStringLiteral("KV_Fäecherlisten.txt"), QStringLiteral("Textdatei (*.txt)"), QStringLiteral("txt"));
    if (datei.isEmpty())
        return false;
    QString fehler;
    if (!FaecherlistenSchreiben(datei, FFaecherliste, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    return true;
}

// Replaces all named lists with those of the file; nothing is merged. As with saving, the database
// follows only on closing.
bool TfrmSpaltenlistenDialog::ListenImportieren()
{
    const QString datei =
        ui::Presenter::instance().openFileName(this, {QStringLiteral("Fächerlisten aus Datei einlesen"),
                                                      FOrdner, QStringLiteral("Textdatei (*.txt)")});
    if (datei.isEmpty())
        return false;
    // Remembered before reading, so the next file dialog starts in this folder even if the file
    // turns out to be unreadable.
    FOrdner = QFileInfo(datei).absolutePath();
    // Reading into a local list leaves FFaecherliste untouched when the file cannot be read.
    QStringList zeilen;
    QString fehler;
    if (!FaecherlistenLesen(datei, zeilen, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Fächerlisten einlesen"), MsgText(fehler), QStringLiteral("I"));
        return false;
    }
    FFaecherliste = zeilen;
    listboxFuellen();
    mChangedListen = true;
    return true;
}

// Turns the field names of a template into a column list suited to FArt. The result only goes into
// the line edit, where it can still be edited, and takes effect with OK.
bool TfrmSpaltenlistenDialog::FaecherAusFormular(const QString &datei)
{
    QStringList namen;
    FileFieldNames(datei, namen);
    const QString liste = SpaltenlisteAusFeldnamen(FArt, namen);
    ui::Presenter::instance().signal(QString());
    if (liste.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Das ausgewählte Formular enthält keine Notenfelder"));
        return false;
    }
    eFach->setText(liste);
    return true;
}

// Checks options 0 to 2 and unchecks option 3; those at positions 4 and 5 keep their state. Only
// the boxes change, so cancelling still undoes it.
void TfrmSpaltenlistenDialog::Standardwerte()
{
    for (int i = 0; i < 4 && i < FOptionen.size(); ++i)
        FOptionen.at(i)->setChecked(i < 3);
}

// Loads the settings into the widgets, shows the dialog and returns whether it was accepted. An
// empty stored column list leaves the line edit as it is.
bool TfrmSpaltenlistenDialog::execute()
{
    if (!spaltenliste().isEmpty())
        eFach->setText(spaltenliste());
    // Values in the order of the check boxes built in the constructor; the two lists must be
    // changed together.
    QList<bool> werte;
    if (FArt == TFaecherlistenArt::Zensurentabelle)
        werte = {UserSettings.ZTBVorzensur, UserSettings.ZTBZensurensprung, UserSettings.ZTBNotenstufenFarbe,
                 gOptions && gOptions->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("ZTBMarkAZeile"), false),
                 gZensurentabelleToolsAusblenden, DatabaseSettings.ZTBEinzelfachSpeichern};
    else
        werte = {UserSettings.ZensurenuebersichtD, UserSettings.ZensurenuebersichtD1D2D3,
                 UserSettings.ZensurenuebersichtDGS1, UserSettings.ZensurenuebersichtDX,
                 UserSettings.ZTBZensurensprung, UserSettings.ZTBNotenstufenFarbe,
                 UserSettings.ZensurenuebersichtEmpfehlung};
    for (int i = 0; i < FOptionen.size(); ++i)
        FOptionen.at(i)->setChecked(werte.value(i));
    // Both flags belong to a single showing. Without the reset, a second execute() on the same
    // object would no longer store anything in Schliessen().
    FGeschlossen = false;
    FUebernommen = false;
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    // Normally done() has already written the settings; this covers an accepted result that came
    // back without done() having run. Schliessen() below guards itself in the same way through
    // FGeschlossen.
    if (ok && !FUebernommen)
        Uebernehmen();
    Schliessen();
    return ok;
}

// Writes column list and options into the settings. An empty text becomes "DE,MA", so the stored
// column list does not end up empty.
void TfrmSpaltenlistenDialog::Uebernehmen()
{
    FUebernommen = true;
    const QString text = eFach->text();
    spaltenliste() = text.isEmpty() ? QStringLiteral("DE,MA") : text;
    // value() yields a null pointer for a position without a box, which then counts as unchecked,
    // so at() is not reached out of range.
    auto an = [this](int i) { return FOptionen.value(i) && FOptionen.at(i)->isChecked(); };
    if (FArt == TFaecherlistenArt::Zensurentabelle) {
        UserSettings.ZTBVorzensur = an(0);
        UserSettings.ZTBZensurensprung = an(1);
        UserSettings.ZTBNotenstufenFarbe = an(2);
        // Kept only in the global variable, unlike options 3 and 5, which also go to the database
        // below.
        gZensurentabelleToolsAusblenden = an(4);
        DatabaseSettings.ZTBEinzelfachSpeichern = an(5);
        if (gOptions) {
            // The row marking has no counterpart in the settings structures here; execute() reads
            // it from the database each time, so without gOptions it is not kept.
            gOptions->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("ZTBMarkAZeile"), an(3));
            gOptions->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("ZTBEinzelfachSpeichern"), an(5));
        }
    } else {
        UserSettings.ZensurenuebersichtD = an(0);
        UserSettings.ZensurenuebersichtD1D2D3 = an(1);
        UserSettings.ZensurenuebersichtDGS1 = an(2);
        UserSettings.ZensurenuebersichtDX = an(3);
        // The same two settings as positions 1 and 2 of the grade table's dialog: switching the
        // marking of grade jumps or the grade colours here switches it there too.
        UserSettings.ZTBZensurensprung = an(4);
        UserSettings.ZTBNotenstufenFarbe = an(5);
        UserSettings.ZensurenuebersichtEmpfehlung = an(6);
    }
}

// Stores the named lists once per showing, and only if they changed. done() and execute() both
// call it, and FGeschlossen turns the second call into a no-op.
void TfrmSpaltenlistenDialog::Schliessen()
{
    if (FGeschlossen)
        return;
    // Set before writing, so a failed write is reported once and not repeated by the second call.
    FGeschlossen = true;
    if (!mChangedListen || !gOptions)
        return;
    try {
        // Joined with the line breaks that listenLaden() splits at. The flag is cleared only after
        // the write succeeded, so after a failure the lists still count as changed when the dialog
        // is shown again.
        gOptions->WriteDBTXT(kKategorie, einstellungName(), FFaecherliste.join(QStringLiteral("\r\n")));
        mChangedListen = false;
    } catch (const std::exception &) {
        if (FArt == TFaecherlistenArt::Zensurentabelle)
            ShowMessageDialog(this, QStringLiteral("Fehler"),
                              QStringLiteral("Änderungen an den Fächerlisten konnten nicht gespeichert werden."),
                              QStringLiteral("I"));
        else
            ShowPlainMessage(QStringLiteral("Fehler: Änderungen an den Fächerlisten konnten nicht gespeichert werden."));
    }
}

// OK, Abbrechen, Esc and the window's close button all arrive here. Saving comes before the base
// call, which hides the dialog and ends its event loop, so execute() finds both flags already set.
void TfrmSpaltenlistenDialog::done(int result)
{
    if (result == QDialog::Accepted)
        Uebernehmen();
    Schliessen();
    QDialog::done(result);
}

// Fixes the kind to the grade table; everything else is inherited. The base constructor is
// protected, so a dialog is created through one of these two classes.
TfrmZensurentabelleAnpassen::TfrmZensurentabelleAnpassen(QWidget *parent)
    : TfrmSpaltenlistenDialog(TFaecherlistenArt::Zensurentabelle, parent)
{
    setObjectName(QStringLiteral("frmZensurentabelleAnpassen"));
    setWindowTitle(QStringLiteral(" Zensurentabelle anpassen"));
}

// The conference overview's variant, with its own option boxes, column list and stored named
// lists.
TfrmZensurenuebersichtAnpassen::TfrmZensurenuebersichtAnpassen(QWidget *parent)
    : TfrmSpaltenlistenDialog(TFaecherlistenArt::Zensurenuebersicht, parent)
{
    setObjectName(QStringLiteral("frmZensurenuebersichtAnpassen"));
    setWindowTitle(QStringLiteral("Zensurenübersicht anpassen"));
}
