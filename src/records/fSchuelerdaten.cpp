/*
 * Shows, edits, creates and deletes one row of the table Schueler and steps through a list of
 * pupil IDs. LoadData reads the row into FRecord, fills the controls through FBindings and keeps
 * their values in FGeladen; SaveData reads the controls back and writes the differences between
 * both states. FPID names the shown pupil, with a negative value for a new one, and FIDs is the
 * list used for stepping. FLoading keeps program-made changes from counting as typing, and
 * RefreshView derives locks, buttons and visible pages after loading. A change of pupil by
 * stepping or starting a new one first passes through AskSave.
 */
#include "records/fSchuelerdaten.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLAenderung.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerBild.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/fDatenErziehungsberechtigte.h"
#include "records/fGruppen.h"
#include "records/fSchuelerdatenInZeugnis.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlField>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QUuid>

namespace {
const QColor kChanged(255, 255, 160);
} // namespace

TfrmSchuelerdaten::Services &TfrmSchuelerdaten::services()
{
    // One set of callbacks shared by all windows of this class. A callback may be empty:
    // RefreshView disables the buttons that depend on it, and the other places test it before the
    // call.
    static Services s;
    return s;
}

// ---------------------------------------------------------------- opening

bool TfrmSchuelerdaten::Execute(int pid, const QList<int> &ids, bool editable, Page page, QWidget *parent)
{
    // False means that nothing in the database changed, which also holds when there is no
    // connection and no window opens.
    if (!dmData || !dmData->Connection())
        return false;
    TfrmSchuelerdaten w(dmData->DB(), parent);
    return w.execute(pid, ids, editable, page);
}

void TfrmSchuelerdaten::setRange(const QDate &from, const QDate &to)
{
    FVon = from;
    FBis = to;
    eVon->setText(DateToStrDef(from, QStringLiteral("dd.mm.yyyy")));
    eBis->setText(DateToStrDef(to, QStringLiteral("dd.mm.yyyy")));
    // The absence list depends on the range, so it is rebuilt at once if its page is showing.
    // Otherwise RefreshView builds it from the stored range when that page is current.
    if (pcSeiten->currentIndex() == Fehlzeiten)
        ShowFehlzeiten();
}

bool TfrmSchuelerdaten::execute(int pid, const QList<int> &ids, bool editable, Page page)
{
    Open(pid, ids, editable);
    // Once the pupil is loaded: before, the window is a new pupil's, whose pages but
    // the first are hidden, and a hidden page cannot be the current one.
    pcSeiten->setCurrentIndex(page);
    ui::Presenter::instance().execDialog(this);
    return FDataBaseChanged;
}

void TfrmSchuelerdaten::Open(int pid, const QList<int> &ids, bool editable)
{
    setMDataChanged(false);
    FDataBaseChanged = false;
    FPID = pid;
    // Read-only comes from the caller or from the whole program. It is only one part of FLocked,
    // which RefreshView works out anew for each loaded pupil.
    FReadOnly = !editable || (gProg && gProg->ReadOnly);
    FIDs = ids;
    const QDate today = os::Clock::today();
    // The range starts as the current half-year of the school. Each end falls back separately on
    // the school year of today's date, so one missing date does not discard the other.
    const QDate von = gSchule && gSchule->DatErsterSchultagHJ.isValid() ? gSchule->DatErsterSchultagHJ
                                                                        : SchuljahrBegin(today);
    const QDate bis = gSchule && gSchule->DatLetzterSchultagHJ.isValid() ? gSchule->DatLetzterSchultagHJ
                                                                         : SchuljahrEnd(today);
    setRange(von, bis);
    // The lists must be filled before LoadData, because fillControls looks up the stored values in
    // them. A combo box without an edit field can show only a value that its list contains.
    if (!DatabaseSettings.SchuelerRO)
        fillChoiceLists();
    LoadData();
    lbGruppe->setText(ZLGruppenwort());
}

void TfrmSchuelerdaten::fillChoiceLists()
{
    // Replaces the items but keeps the current text. The signals are blocked because clearing and
    // refilling would otherwise be reported as changes made by the user.
    auto fill = [](QComboBox *cb, const QStringList &items) {
        const QString current = cb->currentText();
        cb->blockSignals(true);
        cb->clear();
        cb->addItems(items);
        cb->setCurrentText(current);
        cb->blockSignals(false);
    };
    try {
        QStringList list;
        DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), list,
                            QStringLiteral("<kein Leerstring>"), false);
        // The class of the leavers stays available even when no stored pupil has it yet; otherwise
        // the first leaver could not be given it from the list.
        if (!list.contains(QStringLiteral("<AB>")))
            list.prepend(QStringLiteral("<AB>"));
        fill(cbKlasse, list);
        DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Gruppe"), list,
                            QStringLiteral("<kein Leerstring>"), false);
        fill(cbGruppe, list);
        DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Abgangschule"), list,
                            QStringLiteral("<kein Leerstring>"), false);
        fill(cbAbgangNach, list);
        if (gOptions) {
            const QList<std::tuple<QComboBox *, QString, bool>> lists = {
                {cbKlassenlehrer, QStringLiteral("LEHRER"), false},
                {cbBetreuer, QStringLiteral("BETREUER"), false},
                {cbAbschluss, QStringLiteral("ABSCHLUSS"), true},
                {cbKonfession, QStringLiteral("KONFESSION"), false},
                {cbReligionsunterricht, QStringLiteral("RE"), true},
                {cbProfil, QStringLiteral("PROFIL"), true}};
            for (const auto &[cb, kategorie, leer] : lists) {
                gOptions->AuswahldatenSetStringsKZ(list, kategorie,
                                                   leer ? QString() : QStringLiteral("<Kein Leerstring>"));
                fill(cb, list);
            }
            // The school's own comma-separated list takes precedence over the general choice list.
            // "A, B,,C" becomes "A", "B" and "C": empty parts are skipped and blanks around the
            // entries removed.
            if (gSchule && !gSchule->schulformen.trimmed().isEmpty()) {
                list = gSchule->schulformen.split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (QString &f : list)
                    f = f.trimmed();
            } else {
                gOptions->AuswahldatenSetStringsKZ(list, QStringLiteral("SCHULFORM"),
                                                   QStringLiteral("<Kein Leerstring>"));
            }
            fill(cbSchulform, list);
            gOptions->AuswahldatenSetStringsKZ(list, QStringLiteral("KURS"),
                                               QStringLiteral("<Kein Leerstring>"));
            for (QComboBox *cb : std::as_const(FKursBoxen))
                fill(cb, list);
        }
        QStringList stufen{QStringLiteral("0")};
        // "0" is already in the list, so counting starts at 1 or higher to avoid a second zero.
        // StufeVon 0 and StufeBis 4 give 0, 1, 2, 3, 4; without school data the levels run from 0
        // to 13.
        const int von = gSchule ? std::max(1, gSchule->StufeVon) : 1, bis = gSchule ? gSchule->StufeBis : 13;
        for (int st = von; st <= bis; ++st)
            stufen << QString::number(st);
        fill(cbStufe, stufen);
    } catch (const db::Error &e) {
        ShowPlainMessage(e.message());
    }
}

// ---------------------------------------------------------------- loading

QString TfrmSchuelerdaten::text(const char *column) const
{
    return FRecord.value(QLatin1String(column)).toString();
}

// Reads the pupil FPID anew and makes the stored state the basis for the next save. Anything typed
// and unsaved is lost, so callers ask or save first. With a negative FPID no row is expected:
// FRecord stays empty, the controls become blank and the defaults for a new pupil are set.
void TfrmSchuelerdaten::LoadData()
{
    FLoading = true;
    lbKopiert->hide();
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Schülerdaten laden"));
    FRecord = QSqlRecord();
    try {
        db::Rows q =
            FDB.query(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), FPID}});
        if (q.next())
            FRecord = q.record();
        FBild = FPID >= 0 ? LoadBild(FDB, FPID) : QImage();
        LoadSchueler(FPID, FDB);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Schülerdaten"), MsgText(e.message()),
                          QStringLiteral("W"));
    }
    fillControls();
    // The comparison values are taken from the controls, not from FRecord, so they pass through
    // the same trimming, capital letters and number rules as the values of a later save. A class
    // stored as "5b " counts as "5b" on both sides and is no change. This must follow
    // fillControls.
    FGeladen.clear();
    if (!FRecord.isEmpty())
        valuesFromControls(FGeladen);
    // A new pupil (also when the window opens without one) starts with the usual values.
    if (FPID < 0)
        setNewDefaults();
    showBild();
    loadGruppen();
    setEditColors();
    RefreshView();
    // From here on edits count as typing again. Resetting the flag earlier would colour the fields
    // and show the save buttons for a pupil nobody has touched.
    FLoading = false;
    setMDataChanged(false);
    if (gProg)
        gProg->HideWaitInfo();
}

// Writes FRecord into the controls, each according to the kind of its binding, and then fills the
// derived labels. It does not set FLoading itself: LoadData and reloadKeeping do so around the
// call. FRecord may be empty; its values are then invalid variants that convert to empty text, 0
// or false.
void TfrmSchuelerdaten::fillControls()
{
    for (const Binding &b : std::as_const(FBindings)) {
        const QVariant v = FRecord.value(b.column);
        switch (b.kind) {
        case Kind::Text:
        case Kind::Upper:
            if (auto *e = qobject_cast<QLineEdit *>(b.control))
                e->setText(v.toString());
            else if (auto *c = qobject_cast<QComboBox *>(b.control)) {
                // A value missing from the list (a class typed in this session) stays in the edit
                // field: an empty field would be written back at the next save.
                c->setCurrentIndex(c->findText(v.toString()));
                if (c->isEditable())
                    c->setEditText(v.toString());
            }
            break;
        case Kind::Number: {
            // Zero, negative and NULL numbers all show as an empty field. valuesFromControls reads
            // an empty field as NULL, so the two directions fit together.
            const int n = v.toInt();
            const QString t = n > 0 ? QString::number(n) : QString();
            if (auto *e = qobject_cast<QLineEdit *>(b.control))
                e->setText(t);
            else if (auto *c = qobject_cast<QComboBox *>(b.control))
                c->setEditText(t);
            break;
        }
        case Kind::Date:
            static_cast<QLineEdit *>(b.control)->setText(
                DateToStrDef(v.toDate(), QStringLiteral("dd.mm.yyyy")));
            break;
        case Kind::Memo:
            // Memo columns hold UTF-8 bytes; valuesFromControls encodes them the same way.
            // Changing one side alone would garble umlauts.
            static_cast<QPlainTextEdit *>(b.control)->setPlainText(QString::fromUtf8(v.toByteArray()));
            break;
        case Kind::Bool:
        case Kind::ShowOnly:
            static_cast<QCheckBox *>(b.control)->setChecked(v.toBool());
            break;
        }
    }
    // The school year of enrolment falls back on the enrolment date.
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("eEinschuljahr")); e && e->text().isEmpty()) {
        // An enrolment date of 01.08.2019 fills in "2019". Only the control gets this year and
        // FRecord stays as read, so the line with the year of school attendance further down still
        // requires a stored Einschuljahr.
        const QDate d = FRecord.value(QStringLiteral("Einschuldatum")).toDate();
        e->setText(d.isValid() ? QString::number(d.year()) : QString());
    }
    eHausNr->clear();
    // Builds a guardian's name from three columns that share a prefix: "EB1" leads to EB1Anrede,
    // EB1Vorname and EB1Name.
    auto eb = [this](const char *p) {
        return JoinNonEmpty(JoinNonEmpty(text(QByteArray(p).append("Anrede")),
                                         text(QByteArray(p).append("Vorname")), QStringLiteral(" ")),
                            text(QByteArray(p).append("Name")), QStringLiteral(" "));
    };
    eEB1Name->setText(eb("EB1"));
    eEB2Name->setText(eb("EB2"));
    lbSNR->setText(FRecord.value(QStringLiteral("SNR")).toInt() > 0 ? text("SNR") : QString());
    const QDate geb = FRecord.value(QStringLiteral("Geburtsdatum")).toDate();
    lbAlter->setText(geb.isValid() ? AgeInYears(os::Clock::today(), geb) + QStringLiteral(" Jahre")
                                   : QString());
    QString info = JoinNonEmpty(text("Ausbildungsberuf"), text("Schulempfehlung"), QStringLiteral("  "));
    info = JoinNonEmpty(info, text("Profil"), QStringLiteral("  "));
    if (FRecord.value(QStringLiteral("NV")).toBool())
        info = JoinNonEmpty(info, QStringLiteral("NV"), QStringLiteral("  "));
    lbInfo->setText(info);
    lbSchulempfehlung->setText(text("Schulempfehlung"));
    lbHauptdatenInfozeile->setText(JoinNonEmpty(
        text("Klassenlehrer").isEmpty() ? QString()
                                        : QStringLiteral("Klassenlehrer: ") + text("Klassenlehrer"),
        text("Betreuer").isEmpty() ? QString() : QStringLiteral("Betreuer: ") + text("Betreuer"),
        QStringLiteral("  ")));
    lbReligion->setText(text("Religion"));
    // The year of school attendance is shown only for a pupil still at school: the enrolment year
    // is known, the class is not that of the leavers and there is no leaving date.
    const bool besuch = FRecord.value(QStringLiteral("Einschuljahr")).toInt() > 0 &&
                        text("Klasse") != QLatin1String("<AB>") &&
                        !FRecord.value(QStringLiteral("Abgangdatum")).toDate().isValid();
    lbSchulbesuchsjahr->setText(
        besuch && gSchueler
            ? gSchueler->GetFieldText(QStringLiteral("Schulbesuchsjahr"), QString(), QString()) +
                  QStringLiteral(". Schulbesuchsjahr")
            : QString());
    const QString beruf =
        gOptions ? gOptions->GetBezeichnungFromName(QStringLiteral("BERUF"), text("Ausbildungsberuf"))
                 : QString();
    lbAusbildungsberuf->setText(GenderAlternative(beruf, text("Geschlecht"), QLatin1Char('/')));
}

void TfrmSchuelerdaten::clearControls()
{
    // Empties the controls but leaves FRecord and FPID alone. FLoading is set to false at the end
    // whatever it was before, so a call in the middle of LoadData would make the remaining steps
    // count as typing.
    FLoading = true;
    for (const Binding &b : std::as_const(FBindings)) {
        if (auto *e = qobject_cast<QLineEdit *>(b.control))
            e->clear();
        else if (auto *c = qobject_cast<QComboBox *>(b.control))
            c->isEditable() ? c->setEditText(QString()) : c->setCurrentIndex(-1);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(b.control))
            m->clear();
        else if (auto *x = qobject_cast<QCheckBox *>(b.control))
            x->setChecked(false);
    }
    eHausNr->clear();
    eEB1Name->clear();
    eEB2Name->clear();
    lbxGruppenliste->clear();
    FBild = QImage();
    showBild();
    for (QLabel *l : {lbAlter, lbSchulempfehlung, lbSNR, lbHauptdatenInfozeile, lbAusbildungsberuf,
                      lbReligion, lbSchulbesuchsjahr})
        l->clear();
    setEditColors();
    FLoading = false;
}

void TfrmSchuelerdaten::showBild()
{
    // Only the copy for display is scaled to the label. FBild keeps its full size because
    // BildSpeichernUnter exports it.
    if (FBild.isNull())
        Bild->clear();
    else
        Bild->setPixmap(
            QPixmap::fromImage(FBild.scaled(Bild->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Bild->setVisible(FPID >= 0);
}

void TfrmSchuelerdaten::loadGruppen()
{
    lbxGruppenliste->clear();
    if (FPID < 0)
        return;
    try {
        GruppenListeSchueler(FDB, FPID, lbxGruppenliste);
    } catch (const db::Error &e) {
        ShowPlainMessage(e.message());
    }
}

void TfrmSchuelerdaten::setEditColors()
{
    // Removes the colour that controlChanged gives to edited fields by clearing the whole style
    // sheet. A style sheet of another purpose on one of these controls would be lost at the next
    // load.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w))
            w->setStyleSheet(QString());
    }
}

// Marks the data as changed and colours the edited line edit or combo box. Memos and check boxes
// count as changed too but get no colour.
void TfrmSchuelerdaten::controlChanged(QWidget *w)
{
    if (FLoading)
        return;
    setMDataChanged(true);
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
        w->setStyleSheet(QStringLiteral("background: %1").arg(kChanged.name()));
}

// The save and cancel buttons are visible exactly while FDataChanged is set, so the flag is
// changed through this method and not directly.
void TfrmSchuelerdaten::setMDataChanged(bool changed)
{
    FDataChanged = changed;
    btSpeichern->setVisible(changed);
    btAbbrechen->setVisible(changed);
}

// Derives everything that depends on the shown pupil: title, header colour, pages, locks and
// buttons. It can be called repeatedly and relies on FPID, FRecord, FIDs and the control contents
// being up to date; a change to one of these needs a new call.
void TfrmSchuelerdaten::RefreshView()
{
    const bool neu = FPID < 0;
    if (neu) {
        lbName->setText(QStringLiteral("** Neuer Schüler **"));
    } else {
        const QString name = eName->text(), vorname = eVorname->text();
        lbName->setText(name.isEmpty() && vorname.isEmpty()
                            ? QStringLiteral("*** Neuer Schüler ***")
                            : QLatin1Char(' ') + name + QStringLiteral(", ") + vorname);
    }
    lbName->setToolTip(QStringLiteral("ID: ") + QString::number(FPID));
    // These pages and buttons work on a stored pupil's ID, which a new pupil does not have before
    // the first save.
    for (int p : {Zusatzdaten, Unterricht, Dokumente, Zeugnisse})
        pcSeiten->setTabVisible(p, !neu);
    pcSeiten->setTabVisible(Fehlzeiten, !neu && !DatabaseSettings.FehlzeitenVWAUS);
    for (QWidget *w : std::initializer_list<QWidget *>{btSuchen, lbxGruppenliste, btGruppen, lbGruppenliste, Bild,
                                                       btEBDaten, btClipBoard, btKarteikarte})
        w->setVisible(!neu);
    const QString sex = cbGeschlecht->currentText();
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, sex == QLatin1String("M")   ? QColor(0, 128, 192)
                                   : sex == QLatin1String("W") ? QColor(200, 40, 40)
                                                               : QColor(160, 160, 160));
    pal.setColor(QPalette::WindowText, Qt::white);
    pnTop->setPalette(pal);
    // Only the list of the page in front is rebuilt, which saves the work for the pages nobody is
    // looking at.
    const int tab = pcSeiten->currentIndex();
    if (tab == Zeugnisse)
        ShowZeugnisse();
    else if (tab == Dokumente)
        ShowDokumente();
    else if (tab == Fehlzeiten)
        ShowFehlzeiten();

    // Three sources can lock the pupil: the window's read-only state, MLock of the stored row and
    // the setting for pupil data. SaveData, DeleteSchueler and the photo methods test the result,
    // so FRecord must be loaded before this line.
    FLocked = FReadOnly || FRecord.value(QStringLiteral("MLock")).toBool() || DatabaseSettings.SchuelerRO;
    // Line edits and memos become read-only instead of disabled, so their text can still be
    // selected and copied. The other controls have no such state here and are disabled.
    for (QWidget *w : std::as_const(FLockable)) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(FLocked);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setReadOnly(FLocked);
        else
            w->setEnabled(!FLocked);
    }
    Bild->setEnabled(!FLocked);
    btNeu->setVisible(!FLocked);
    btLoeschen->setVisible(!FLocked);
    btDatenZeugnis->setVisible(!FLocked && sgZeugnisse->grid()->gridRows() > 1);
    imgLock->setVisible(FLocked);
    setWindowTitle(FLocked ? QStringLiteral(" Schülerdaten  (Eingabe gesperrt)")
                           : QStringLiteral(" Schülerdaten"));
    btSchulempfehlung->setEnabled(!DatabaseSettings.SchulempfehlungAUS && bool(services().Schulempfehlung));
    // A pupil outside the list has position -1, which disables both buttons. In a list of three,
    // position 0 allows only the next pupil and position 2 only the previous one.
    const int pos = FIDs.indexOf(FPID);
    btPrior->setEnabled(pos > 0);
    btNext->setEnabled(pos >= 0 && pos < FIDs.size() - 1);
    btKarteikarte->setEnabled(bool(services().PrintKarteikarte));
    btZeugnisAnzeigen->setEnabled(bool(services().ZeugnisAnzeigen));
    btZeugnisInsert->setEnabled(bool(services().ZeugnisseAnlegen) && !FLocked);
    btFehltage->setEnabled(bool(services().FehlzeitNeu) && !FLocked);
    btDokAnzeigen->setEnabled(bool(services().DokumentOeffnen));
    btDokNeu->setEnabled(bool(services().DokumentNeu) && !FLocked);
    btDokDelete->setEnabled(bool(services().DokumentLoeschen) && !FLocked);
    btZeugnisDelete->setEnabled(!FLocked);
    btFehlzeitDelete->setEnabled(!FLocked);
}

// ---------------------------------------------------------------- saving

bool TfrmSchuelerdaten::valuesFromControls(db::Params &p)
{
    // Collects the bound controls into p under their column names, the counterpart of
    // fillControls. An unreadable date ends the loop with false after a message; p is then only
    // partly filled and must not be written.
    for (const Binding &b : std::as_const(FBindings)) {
        QString t;
        if (auto *e = qobject_cast<QLineEdit *>(b.control))
            t = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(b.control))
            t = c->currentText();
        switch (b.kind) {
        case Kind::Text:
            p.insert(b.column, t.trimmed());
            break;
        case Kind::Upper:
            p.insert(b.column, t.trimmed().toUpper());
            break;
        case Kind::Number: {
            bool ok = false;
            const int n = t.trimmed().toInt(&ok);
            // Only whole numbers from 1 up are kept. An empty field, "0", "-3" and "5a" all become
            // an integer NULL.
            p.insert(b.column, ok && n >= 1 ? QVariant(n) : QVariant(QMetaType(QMetaType::Int)));
            break;
        }
        case Kind::Date: {
            const QString s = t.trimmed();
            // A date left as loaded is the stored one; only what the user typed is
            // read as shorthand (and moves the date that the next entry counts from).
            const QDate stored = FRecord.value(b.column).toDate();
            const std::optional<QDate> d =
                stored.isValid() && s == DateToStrDef(stored, QStringLiteral("dd.mm.yyyy")) ? stored : DateFieldInput(s);
            // Two results have to be told apart: no value at all means the text could not be read
            // as a date and stops the save, while an invalid QDate is accepted and stored as NULL.
            if (!d) {
                ShowMessageDialog(
                    this, QStringLiteral("Ungültiges Datum"),
                    QStringLiteral("\"") + MsgText(s) +
                        QStringLiteral(
                            "\" ist kein gültiges Datum (TT.MM.JJJJ). Es wurde nichts gespeichert."),
                    QStringLiteral("W"), QStringLiteral("signal"));
                b.control->setFocus();
                return false;
            }
            p.insert(b.column, d->isValid() ? QVariant(*d) : QVariant(QMetaType(QMetaType::QDate)));
            break;
        }
        case Kind::Memo:
            p.insert(b.column, static_cast<QPlainTextEdit *>(b.control)->toPlainText().toUtf8());
            break;
        case Kind::Bool:
            p.insert(b.column, static_cast<QCheckBox *>(b.control)->isChecked());
            break;
        // Such a check box is for display only; its column is left out of p and so is not written
        // from the control.
        case Kind::ShowOnly:
            break;
        }
    }
    // Telefon3 is carried over from the record as read. For a stored pupil it has the same value
    // in FGeladen and in p and so does not count as a change by itself.
    p.insert(QStringLiteral("Telefon3"), FRecord.value(QStringLiteral("Telefon3")).toString());
    return true;
}

bool TfrmSchuelerdaten::checkDuplicate(const db::Params &p)
{
    // Returns true when the save may go on. The names in p are already trimmed, so the stored
    // names are trimmed as well before the comparison; blanks around a stored name would otherwise
    // look like a change of identity.
    const QString name = p.value(QStringLiteral("Name")).toString();
    const QString vorname = p.value(QStringLiteral("Vorname")).toString();
    const QDate geb = p.value(QStringLiteral("Geburtsdatum")).toDate();
    // A stored pupil is checked only when the edit changes who he is: two namesakes kept
    // side by side before stay savable.
    if (FPID >= 0 && name == text("Name").trimmed() && vorname == text("Vorname").trimmed() &&
        geb == FRecord.value(QStringLiteral("Geburtsdatum")).toDate())
        return true;
    // The birth date is part of the condition: a pupil without one is nobody's double.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE Name=:Name AND Vorname=:Vorname "
                                       "AND Geburtsdatum=:Geburtsdatum AND ID<>:ID");
    // For a new pupil FPID is -1, so the last condition excludes no stored row. For a stored one
    // it keeps the pupil from being found as his own double.
    const db::Params q{{QStringLiteral("Name"), name},
                       {QStringLiteral("Vorname"), vorname},
                       {QStringLiteral("Geburtsdatum"), p.value(QStringLiteral("Geburtsdatum"))},
                       {QStringLiteral("ID"), FPID}};
    if (FDB.scalar(sql, q).toInt() == 0)
        return true;
    ShowMessageDialog(
        this, QStringLiteral("Schüler bereits vorhanden"),
        MsgText(p.value(QStringLiteral("Vorname")).toString() + QLatin1Char(' ') +
                p.value(QStringLiteral("Name")).toString() + QLatin1Char(' ') +
                geb.toString(QStringLiteral("dd.MM.yyyy"))) +
            QStringLiteral(
                " ist in der Datenbank bereits vorhanden und kann nicht doppelt eingefügt werden."),
        QStringLiteral("W"), QStringLiteral("fehler"));
    return false;
}

// Checks the lock, the required names and the rights, reads the controls and then inserts a new
// row or updates the changed columns in a transaction. True means the data are stored and loaded
// again; each refusal or error returns false, on which AskSave's callers depend.
bool TfrmSchuelerdaten::SaveData()
{
    if (FLocked)
        return false;
    if (eName->text().trimmed().isEmpty() || eVorname->text().trimmed().isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Daten unvollständig"),
                          QStringLiteral("Bitte mindestens die Felder \"Name\" und \"Vorname\" ausfüllen"),
                          QStringLiteral("I"));
        return false;
    }
    if (!ZLNotReadOnly())
        return false;
    const bool neu = FPID < 0;
    if (gProg && !gProg->CheckPWAdmin())
        return false;
    db::Params p;
    if (!valuesFromControls(p))
        return false;
    SchuelerMailTrimmen(p);
    // These live outside the try block because a conflict is reported only after the transaction
    // has ended. No message box then waits for the user while the transaction is still open.
    std::optional<TSatzErgebnis> abgelehnt;
    db::Params getippt;
    try {
        if (!checkDuplicate(p))
            return false;
        if (services().Datencheck)
            services().Datencheck(p);
        QStringList cols = p.keys();
        db::Transaction t(FDB);
        if (neu) {
            // A new row gets its GUID here, in braces and capital letters, and starts with MLock
            // off, so that RefreshView does not lock the pupil right after the first save.
            p.insert(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            p.insert(QStringLiteral("M"), false);
            p.insert(QStringLiteral("MLock"), false);
            cols = p.keys();
            QStringList params;
            // Each column gets a placeholder of its own name, so the keys of p serve both lists:
            // "Name, Vorname" goes with ":Name, :Vorname".
            for (const QString &c : std::as_const(cols))
                params << QLatin1Char(':') + c;
            FPID =
                int(FDB.insert(QStringLiteral("INSERT INTO Schueler (%1) VALUES (%2)")
                                   .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                               p));
        } else {
            // Only what the user changed, and only while nobody else changed it or locked the pupil.
            db::Params vorher = FGeladen;
            // The loaded values go through the same check as the new ones. Whatever the check
            // itself alters is then altered on both sides and is not mistaken for something the
            // user changed.
            if (services().Datencheck)
                services().Datencheck(vorher);
            const db::Params aenderungen = GeaenderteWerte(vorher, p);
            db::Params gelesen;
            // The previous values come from FRecord, as the database delivered them, not from
            // FGeladen with the form the controls gave them. A number stored as 0 is NULL in
            // FGeladen but 0 here, which is what the row really holds.
            for (auto it = aenderungen.cbegin(); it != aenderungen.cend(); ++it)
                gelesen.insert(it.key(), FRecord.value(it.key()));
            const TSatzErgebnis e = SatzSchreiben(FDB, QStringLiteral("Schueler"), FPID, gelesen, aenderungen);
            if (!e.geschrieben()) {
                abgelehnt = e;
                getippt = aenderungen;
            }
        }
        t.commit();
    } catch (const db::Error &e) {
        // FPID may already carry the new ID when a later step such as the commit fails. Going back
        // to -1 keeps the pupil a new one, so the next try inserts again instead of updating a row
        // that was not kept.
        if (neu)
            FPID = -1;
        // The typed data stay in the window for another try.
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Daten"), MsgText(e.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    if (abgelehnt) {
        SatzKonfliktMelden(this, *abgelehnt);
        // A pupil deleted meanwhile has nothing to reload: the window keeps what was typed.
        if (abgelehnt->status != TSatzSchreiben::Fehlt)
            reloadKeeping(getippt);
        return false;
    }
    // The new pupil joins the end of the list, so stepping and Cancel can find him.
    if (neu && !FIDs.contains(FPID))
        FIDs.append(FPID);
    FDataBaseChanged = true;
    // Reading the row again renews FRecord and FGeladen; the next save is then compared with what
    // has just been stored. It also clears the colours and the changed state.
    LoadData();
    return true;
}

// After a refused save, shows the current database state with the user's own changes laid over it.
// If somebody else changed the town while this user typed a new class, the window then shows the
// new town and the typed class, and the next save writes only the class.
void TfrmSchuelerdaten::reloadKeeping(const QVariantMap &getippt)
{
    LoadData();
    const QSqlRecord gespeichert = FRecord;
    // FRecord is used for a moment as the source for fillControls and gets the typed values. The
    // copy taken before restores the stored state afterwards; without that, the next save would
    // pass typed values off as the ones read.
    for (auto it = getippt.cbegin(); it != getippt.cend(); ++it)
        if (FRecord.contains(it.key()))
            FRecord.setValue(it.key(), it.value());
    // LoadData has already set FLoading back to false, so this second filling needs its own
    // protection.
    FLoading = true;
    fillControls();
    FLoading = false;
    FRecord = gespeichert;
    setEditColors();
    // The typed values are still unsaved, so the save button comes back and AskSave asks again.
    setMDataChanged(!getippt.isEmpty());
}

bool TfrmSchuelerdaten::AskSave()
{
    // True means that the caller may go on: nothing was changed, or nothing could be saved anyway.
    // After the question the answer depends on the user and, if he saves, on SaveData. Discarding
    // only clears the flag; the typed text stays in the controls until they are filled again.
    if (!FDataChanged || FReadOnly || FLocked)
        return true;
    // Saving is the default: Return keeps what was typed.
    return ZLAenderungenSichern(this, QStringLiteral("Daten speichern?"),
                                QStringLiteral("Möchten Sie die geänderten Daten speichern"), 1,
                                [this] { return SaveData(); }, [this] { setMDataChanged(false); });
}

void TfrmSchuelerdaten::NewSchueler()
{
    if (!AskSave() || !ZLMayChange())
        return;
    // Remembers the pupil shown before, so that Cancel can return to him. Starting another new
    // pupil from an unsaved one keeps the earlier ID.
    if (FPID >= 0)
        FVorherPID = FPID;
    FPID = -1;
    LoadData();
    // LoadData has already set the defaults, but clearControls empties the fields again, the
    // defaults included. They are therefore set once more, and RefreshView follows so the header
    // colour fits the final contents.
    clearControls();
    setNewDefaults();
    setMDataChanged(false);
    RefreshView();
    if (eName->isVisible())
        eName->setFocus();
}

void TfrmSchuelerdaten::setNewDefaults()
{
    // The former state is restored instead of false, because this runs both inside LoadData, where
    // loading must go on, and from NewSchueler after loading has finished.
    const bool loading = FLoading;
    FLoading = true;
    cbGeschlecht->setCurrentIndex(0);
    eStaat1->setText(QStringLiteral("DE"));
    if (gSchule && !gSchule->Schulform1().isEmpty())
        cbSchulform->setEditText(gSchule->Schulform1());
    else if (cbSchulform->count() > 0)
        cbSchulform->setCurrentIndex(0);
    FLoading = loading;
}

void TfrmSchuelerdaten::Cancel()
{
    // Back to the stored state of the shown pupil, or of the list's pupil for a new one.
    if (FPID < 0)
        FPID = FIDs.contains(FVorherPID) ? FVorherPID : (FIDs.isEmpty() ? -1 : FIDs.first());
    LoadData();
}

// Deletes the shown pupil after a question and moves on to a neighbour. The lock and the rights
// are tested after the question but before the database is touched; unsaved changes are dropped
// without asking, since they belong to the deleted pupil.
bool TfrmSchuelerdaten::DeleteSchueler()
{
    if (FPID < 0)
        return false;
    if (ShowQuestionDialog(this, QStringLiteral("Schüler löschen"),
                           QStringLiteral("Möchten Sie ") +
                               MsgText(eVorname->text() + QLatin1Char(' ') + eName->text()) +
                               QStringLiteral(" wirklich löschen?"),
                           QStringLiteral("Schüler löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    if (!ZLNotReadOnly() || FLocked || !dmData || !dmData->SchuelerDelete(FPID))
        return false;
    // The caller's pupil list must drop the deleted pupil.
    FDataBaseChanged = true;
    // The position is taken before the ID is removed, because afterwards the same index holds the
    // next pupil. From 7, 8, 9, deleting 8 shows 9; deleting 9 limits index 2 to 1 and shows 8. An
    // ID outside the list has position -1, which becomes 0.
    const int pos = FIDs.indexOf(FPID);
    FIDs.removeAll(FPID);
    clearControls();
    FPID = FIDs.isEmpty() ? -1 : FIDs.at(std::clamp(pos, 0, int(FIDs.size()) - 1));
    setMDataChanged(false);
    LoadData();
    return true;
}

void TfrmSchuelerdaten::Prior()
{
    if (!AskSave())
        return;
    // The position is looked up after AskSave, since saving a new pupil there gives him an ID and
    // appends it to the list.
    const int pos = FIDs.indexOf(FPID);
    if (pos > 0) {
        FPID = FIDs.at(pos - 1);
        LoadData();
    }
}

void TfrmSchuelerdaten::Next()
{
    if (!AskSave())
        return;
    const int pos = FIDs.indexOf(FPID);
    // The lower bound matters: an ID outside the list has position -1, and adding 1 would jump to
    // the first pupil.
    if (pos >= 0 && pos < FIDs.size() - 1) {
        FPID = FIDs.at(pos + 1);
        LoadData();
    }
}

void TfrmSchuelerdaten::closeEvent(QCloseEvent *event)
{
    // QDialog answers a close event with reject(), which ends in done(). The question about
    // unsaved data is asked there, so asking here too would show it twice.
    QDialog::closeEvent(event);
}

void TfrmSchuelerdaten::done(int r)
{
    // Closing, "Schließen" and Escape: a refused save keeps the window open on the typing.
    if (!AskSave())
        return;
    QDialog::done(r);
}

void TfrmSchuelerdaten::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F7:
        btSuchen->click();
        return;
    case Qt::Key_F4:
        // The button's visibility stands for the permission: RefreshView hides it for a locked
        // pupil, and the key then does nothing.
        if (btNeu->isVisible())
            NewSchueler();
        return;
    case Qt::Key_F9:
        if (FDataChanged)
            SaveData();
        return;
    case Qt::Key_PageUp:
        Prior();
        return;
    case Qt::Key_PageDown:
        Next();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return moves to the next control instead of reaching QDialog, which would press the
        // default button. Memos are left out because Return starts a new line there.
        if (!qobject_cast<QPlainTextEdit *>(focusWidget())) {
            focusNextChild();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- address, guardians

QString TfrmSchuelerdaten::ClipboardAddress() const
{
    // The name and the town come from the stored record, the street and house number from the
    // fields. The result has up to three lines, such as name, "Hauptstr. 5" and "12345 Ort".
    // Without a town the last line is dropped even if a postcode is stored.
    QStringList lines;
    if (!eName->text().isEmpty())
        lines << text("Vorname") + QLatin1Char(' ') + text("Name");
    if (!eStrasse->text().isEmpty())
        lines << eStrasse->text() +
                     (eHausNr->text().isEmpty() ? QString() : QLatin1Char(' ') + eHausNr->text());
    if (!text("Ort").isEmpty())
        lines << (text("PLZ").isEmpty() ? text("Ort") : text("PLZ") + QLatin1Char(' ') + text("Ort"));
    return lines.join(QLatin1Char('\n'));
}

void TfrmSchuelerdaten::CopyAddress()
{
    // Saving comes first because ClipboardAddress takes part of the address from FRecord, which
    // holds typed values only after a save and reload.
    if (!AskSave())
        return;
    QApplication::clipboard()->setText(ClipboardAddress());
    lbKopiert->show();
    ui::Presenter::instance().signal(QString());
}

void TfrmSchuelerdaten::Guardians()
{
    // The check of FPID comes after AskSave: a new pupil saved there has an ID by then and can go
    // on. The reload afterwards shows changed guardian names and renews the values the next save
    // compares with.
    if (!AskSave() || FPID < 0)
        return;
    TfrmDatenErziehungsberechtigte w(FDB, this);
    w.execute(FPID, FLocked);
    LoadData();
}

// ---------------------------------------------------------------- photo

bool TfrmSchuelerdaten::BildEinfuegen(const QImage &picture)
{
    // The photo is stored at once and does not wait for SaveData, so it leaves FDataChanged alone
    // and Cancel does not bring the old one back. A pupil without an ID cannot have one yet.
    if (FPID < 0 || FLocked || (gProg && gProg->ReadOnly))
        return false;
    if (!ZLMayChange())
        return false;
    const QImage pass = ZLPassbild(picture);
    if (pass.isNull() || !SaveBild(FDB, FPID, pass, this))
        return false;
    // The photo is read back from the database, so the window shows what was actually stored and
    // not the picture passed in.
    FBild = LoadBild(FDB, FPID);
    showBild();
    return true;
}

bool TfrmSchuelerdaten::BildAusDatei(const QString &fileName)
{
    // BildEinfuegen makes the same tests, but here they come before the file is read, so a locked
    // pupil causes no message about an unreadable picture.
    if (FPID < 0 || FLocked || (gProg && gProg->ReadOnly))
        return false;
    QString error;
    const QImage picture = ZLReadPicture(fileName, &error);
    if (picture.isNull()) {
        ShowMessageDialog(this, QStringLiteral("Bild kann nicht eingefügt werden"),
                          MsgText(QFileInfo(fileName).fileName()) + QStringLiteral("<br><br>") +
                              MsgText(error),
                          QStringLiteral("W"));
        return false;
    }
    return BildEinfuegen(picture);
}

bool TfrmSchuelerdaten::BildLoeschen()
{
    if (FPID < 0 || FLocked || !ZLMayChange())
        return false;
    if (!DeleteBild(FDB, FPID, this))
        return false;
    FBild = QImage();
    showBild();
    // The photo is not part of the bound fields, so the view is refreshed without a reload and
    // unsaved typing in the other controls stays.
    RefreshView();
    return true;
}

bool TfrmSchuelerdaten::BildSpeichernUnter()
{
    if (FBild.isNull()) {
        ShowPlainMessage(QStringLiteral("Kein Bild vorhanden"));
        return false;
    }
    const QString proposal =
        BildDateiname(text("Name"), text("Vorname"), FRecord.value(QStringLiteral("Geburtsdatum")).toDate());
    const QString file =
        ui::Presenter::instance().saveFileName(this, {QStringLiteral("Bilddatei speichern unter"), proposal,
                                                      QStringLiteral("JPEG-Grafikdatei (*.jpg)")});
    if (file.isEmpty())
        return false;
    os::PrivateFile out(file);
    const QByteArray bytes = ZLBildJpeg(FBild);
    // The steps run in this order and stop at the first failure: open, write all bytes, commit. A
    // partial write counts as a failure and is not committed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        ShowMessageDialog(this, QStringLiteral("Fehler: Bild speichern"),
                          MsgText(file + QStringLiteral(": ") + out.errorString()), QStringLiteral("W"));
        return false;
    }
    return true;
}

void TfrmSchuelerdaten::DropFile(const QString &fileName)
{
    if (gProg && gProg->ReadOnly)
        return;
    if (!QFileInfo(fileName).isFile()) {
        ShowPlainMessage(QStringLiteral("Keine gültige Datei"));
        return;
    }
    // The page in front decides what a dropped file means: the pupil's photo on the main page, a
    // document on the documents page. On other pages it has no effect. The document list is
    // rebuilt only if the callback reports success.
    if (pcSeiten->currentIndex() == Hauptdaten)
        BildAusDatei(fileName);
    else if (pcSeiten->currentIndex() == Dokumente && services().DokumentDatei && FPID >= 0 && !FLocked &&
             services().DokumentDatei(this, FPID, fileName))
        ShowDokumente();
}

void TfrmSchuelerdaten::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmSchuelerdaten::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dropped files is used. A URL that is not a local file gives an
    // empty path, which DropFile rejects with a message.
    if (!urls.isEmpty())
        DropFile(urls.first().toLocalFile());
}


bool TfrmSchuelerdaten::DatenInZeugnis()
{
    // Unsaved changes are settled first, so that the report card takes over the stored data and
    // not an older state than the one on the screen.
    if (!AskSave() || FPID < 0)
        return false;
    auto [schuljahr, halbjahr] = dmData && dmData->AktuellesHalbjahr
                                     ? dmData->AktuellesHalbjahr()
                                     : SchuljahrHalbjahrOf(os::Clock::today());
    // The half-year set for the school takes precedence over the one worked out above. Both values
    // are replaced together, so year and half-year cannot come from different sources.
    if (gSchule && !gSchule->Schuljahr.isEmpty()) {
        schuljahr = gSchule->Schuljahr;
        halbjahr = gSchule->Halbjahr;
    }
    const QString content = QStringLiteral("<B>Möchten Sie die geänderten Schülerstammdaten in das aktuelle "
                                           "Zeugnis übernehmen?</B><BR><BR><b>Zeugnis: ") +
                            QString::number(halbjahr) + QStringLiteral(". HJ ") + MsgText(schuljahr) +
                            QStringLiteral("</B><BR><BR>") +
                            QStringLiteral("Dies ist nur erforderlich, wenn die Daten nach dem Anlegen der "
                                           "Zeugnisse nachträglich geändert wurden.<BR><BR>") +
                            QStringLiteral("Beim Anlegen von neuen Zeugnissen werden die Schülerdaten "
                                           "automatisch in das Formular eingetragen.");
    if (ShowQuestionDialog(this, QStringLiteral("Schülerdaten in Zeugnisformular übernehmen"), content,
                           QStringLiteral("Daten in Zeugnis übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    if (!ZLMayChange())
        return false;
    TfrmSchuelerdatenInZeugnis w(FDB, this);
    // The window gets the absence range shown here. Absences and subjects are marked for updating
    // only if their page is in front, so the page the user starts from decides what is taken over
    // besides the pupil's data.
    w.FFehlzeitenADatum = FVon;
    w.FFehlzeitenEDatum = FBis;
    w.FFehlzeitenAktualisieren = pcSeiten->currentIndex() == Fehlzeiten;
    w.FFaecherAktualisieren = pcSeiten->currentIndex() == Unterricht;
    const bool ok = w.execute(FPID, schuljahr, halbjahr);
    RefreshView();
    return ok;
}
