// The preview window and the template chooser, driven through their widgets.

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/PageView.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/fSchuelerdaten.h"
#include "platform/ui/StringGrid.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauGrid.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fZeugnisdaten.h"
#include "records/ZLZeugnis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardItemModel>
#include <QTreeView>

using namespace kvtest;

namespace {
// Builds the card that the cases below load, file or store, as native bytes. The name fields and
// Note_DE carry a text, while Note_MA and Text_Bemerkungen get none, so one document shows both a
// filled and an empty field. The preview case relies on exactly this mix: the "2" has to come out
// as "gut", the empty grade as "- / -" and the empty remark as "- kein Eintrag -". Changing a
// field name or the grade here breaks those expectations.
QByteArray karte()
{
    wp::Document doc;
    wp::Builder(doc, wp::Part::FirstHeader).bold(QStringLiteral("Grundschule am Park"));
    wp::Builder b(doc);
    b.bold(QStringLiteral("Halbjahreszeugnis")).paragraph();
    b.text(QStringLiteral("f\u00FCr ")).field(QStringLiteral("Vorname@schueler"), QStringLiteral("Lena"))
        .text(QStringLiteral(" ")).field(QStringLiteral("Name@schueler"), QStringLiteral("Kaya")).paragraph();
    b.text(QStringLiteral("Deutsch: ")).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2")).paragraph();
    b.text(QStringLiteral("Mathematik: ")).field(QStringLiteral("Note_MA@zeugnis")).paragraph();
    b.text(QStringLiteral("Bemerkungen: ")).field(QStringLiteral("Text_Bemerkungen@zeugnis")).paragraph();
    b.text(QStringLiteral("Seite 2")).paragraph();
    doc.setVariable(QStringLiteral("ZGA"), QStringLiteral("AB"));
    doc.setVariable(QStringLiteral("RM"), QStringLiteral("100"));
    return wp::save(doc);
}

// Returns the text of a field, or the marker "<fehlt>" if the document has no such field. That
// keeps an absent field apart from one that exists but is empty, and a failing comparison shows
// which of the two it was.
QString feld(const wp::Document &doc, const char *name)
{
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

// The pupil and the card of the first half-year 2024/2025 as the card window hands them to its header data.
bool kopfLaden(db::Connection &c, int pid, int zid)
{
    // The pupil is loaded before the card record is touched, so a failed load leaves gZeugnis as
    // it was. Callers wrap the call in QVERIFY, because going on with the wrong pupil would make
    // the later checks meaningless.
    if (!LoadSchueler(pid, c))
        return false;
    // Cleared before it is filled, since the record is global and may still hold the card of an
    // earlier case or engine row. Callers that need absence counts or a remark code set them after
    // this call, not before it.
    gZeugnis->Clear();
    gZeugnis->ZID = zid;
    gZeugnis->SID = pid;
    gZeugnis->Schuljahr = QStringLiteral("2024/2025");
    gZeugnis->Halbjahr = 1;
    return true;
}

// Saves a picture of a window for looking at, and does nothing unless KV_RENDER_DIR names a
// folder. The result of the save is not checked, so a folder that cannot be written costs the
// picture and not the test.
void speichern(QWidget &w, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
        return;
    // Shown and given one round of events first, so that layout and pending updates are done
    // before the window is grabbed.
    w.show();
    QApplication::processEvents();
    w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QLatin1Char('/') + name);
}
} // namespace

// Drives the preview, the header-data dialog and the form chooser by finding child widgets by
// object name, with a scripted presenter answering the dialogs and recording the messages.
// Renaming a widget therefore breaks these cases at run time, not at compile time. The cases share
// global records and settings such as gZeugnis, gSchueler and UserSettings, so a case has to set
// the values it depends on. The two header-data cases run once for each engine row; the others
// have no data function and run once.
class TestZeugnisfenster : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, so queued answers and
    // recorded messages do not reach the next one.
    void cleanup() { presenter().clear(); }

    void vorschau()
    {
        PupilsDB s;
        // Of the two switches just the one for leaving certificates is on, so the "gut" expected
        // below cannot be owed to the general setting. With both on, the check could not tell them
        // apart.
        DatabaseSettings.NotenAlsText = false;
        DatabaseSettings.NotenAlsTextABZeugnis = true;
        TfrmPreviewZeugnis w;
        // Here the card comes as text in the third argument and the path stays empty; the case of
        // the missing file below does it the other way round. The bytes are decoded as UTF-8
        // because the card contains an umlaut.
        QVERIFY(w.Laden(QStringLiteral("Kaya, Lena"), QString(), QString::fromUtf8(karte()), QStringLiteral("Entwurf")));
        QCOMPARE(w.windowTitle(), QStringLiteral("Vorschau: Kaya, Lena"));
        const wp::Document &doc = w.editor()->wpDocument();
        // A leaving certificate prints grades in words; empty fields are cancelled.
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("gut"));
        QCOMPARE(feld(doc, "Note_MA@zeugnis"), QStringLiteral("- / -"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("- kein Eintrag -"));
        // Turning the grade into a word and cancelling the empty fields changes the document while
        // it loads, yet the window must not report this as an edit by the user.
        QVERIFY(!w.editor()->isModified());
        QVERIFY(w.editor()->isReadOnly());
        // The window shows the printed pages at the width its size gives, and the first
        // paint keeps that zoom.
        const int zoom = w.seiten()->zoomPercent();
        QVERIFY(zoom > 10);
        // The grab paints the window although it was never shown, which makes this the first
        // paint.
        w.grab();
        QCOMPARE(w.seiten()->zoomPercent(), zoom);
        const QImage seite = w.renderPage(0, 60);
        QVERIFY(!seite.isNull());
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
            seite.save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/vorschau_seite.png"));
        speichern(w, QStringLiteral("vorschau.png"));

        // A missing file is said; the window still opens, empty.
        TfrmPreviewZeugnis fehlt;
        QVERIFY(fehlt.Laden(QStringLiteral("x"), QStringLiteral("/nirgends/Zeugnis.kvz"), QString(), QString()));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular nicht vorhanden"));
        QVERIFY(fehlt.editor()->wpDocument().isEmpty());
        // Damaged text: false and an empty editor.
        TfrmPreviewZeugnis kaputt;
        // The signature in front makes the text recognisable as the native format, so the failure
        // has to come from the broken markup behind it.
        QVERIFY(!kaputt.Laden(QStringLiteral("x"), QString(), QString::fromLatin1(wp::NativeSignature) + QStringLiteral("<p>"), QString()));
        QVERIFY(kaputt.editor()->wpDocument().isEmpty());
    }

    void leerformular()
    {
        PupilsDB s;
        CaseFolder dir;
        const QString datei = dir.write(QStringLiteral("Zeugnis GS 3.1.kvz"), karte());
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 2;
        // Gives the pupil in work a name that differs from the sample pupil's, so that a preview
        // which left its sample data in gSchueler would be noticed below.
        gSchueler->Name = QStringLiteral("Echt");
        TfrmPreviewZeugnis w;
        QVERIFY(w.LadenLeerformular(QStringLiteral("Formular Zeugnis GS 3.1.kvz"), datei, QString()));
        const wp::Document &doc = w.editor()->wpDocument();
        // The expected name is taken from a fresh sample pupil instead of being written out, so
        // the case still holds if the sample data change.
        TZLSchueler muster;
        muster.SetMusterdaten();
        QCOMPARE(feld(doc, "Name@schueler"), muster.Name);
        // The pupil in work comes back after the preview.
        QCOMPARE(gSchueler->Name, QStringLiteral("Echt"));
        speichern(w, QStringLiteral("leerformular.png"));

        // The form that may be edited prints through the grade check as every card does.
        TfrmPreviewZeugnis bearbeitbar;
        // Set before loading, so that the form is already known to be editable when
        // LadenLeerformular sets up the window.
        bearbeitbar.mEnableEdit = true;
        QVERIFY(bearbeitbar.LadenLeerformular(QStringLiteral("Formular Zeugnis GS 3.1.kvz"), datei, QString()));
        // The value 52 is one the grade check has to refuse; it is put straight into the field,
        // past the keyboard.
        QVERIFY(FieldSetText(bearbeitbar.editor()->wpDocument(), QStringLiteral("Note_MA@zeugnis"), QStringLiteral("52")));
        // Counts the printer dialogs so far. The same number after the click proves that the
        // refusal came before a printer was asked for, whatever was recorded earlier in this case.
        const int drucker = int(presenter().shown(Shown::Printer).size());
        bearbeitbar.findChild<QPushButton *>(QStringLiteral("btDrucken"))->click();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht ausgegeben"));
        QCOMPARE(int(presenter().shown(Shown::Printer).size()), drucker);
    }

    // The header-data dialog through its widgets: hand-back, absences, the pupil row, the move.
    void zeugnisdaten_data() { addEngineRows(); }
    // The blocks build on one another through the database and the global records, so their order
    // matters. The refused move needs the card ziel in half-year 2, the move that succeeds deletes
    // it and sets gZeugnis->Halbjahr to 2, and the last block expects that 2 to remain. A block
    // moved or left out changes the starting point of those after it.
    void zeugnisdaten()
    {
        KV_PUPILS_DB(s);
        // The pupil starts with the leaving certificate "HS", so that choosing "--" later has
        // something to remove from the record and from the row.
        const int pid = s.pupil(QStringLiteral("Kaya"), QStringLiteral("Lena"), QStringLiteral("4a"),
                                {{QStringLiteral("Abschluss"), QStringLiteral("HS")}});
        const QByteArray daten = karte();
        // The card that already occupies half-year 2, where the card in work is to be moved.
        const int ziel = int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Zeugnisdaten) "
                                                          "VALUES (:P, '2024/2025', 2, 'KVZ', :D)"),
                                           {{QStringLiteral("P"), pid}, {QStringLiteral("D"), daten}}));
        // The card in work, in half-year 1; the same pupil and the same content as ziel, so the
        // two are told apart by ID.
        const int zid = int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Zeugnisdaten) "
                                                         "VALUES (:P, '2024/2025', 1, 'KVZ', :D)"),
                                          {{QStringLiteral("P"), pid}, {QStringLiteral("D"), daten}}));
        QVERIFY(kopfLaden(s.db(), pid, zid));
        // Set behind kopfLaden, which clears the record. The second block finds the 5 in its entry
        // and reckons with both numbers.
        gZeugnis->VSP = 5;
        gZeugnis->VSPUE = 2;
        wp::Editor editor;
        QVERIFY(editor.loadData(daten));
        // Types into an entry as a user would. QLineEdit::setText does not emit textEdited, so the
        // signal is emitted by hand; without it, code that listens for typing would not run and
        // the dialog would not count the entry as changed.
        auto typ = [](QWidget &w, const char *name, const QString &text) {
            auto *e = w.findChild<QLineEdit *>(QLatin1String(name));
            e->setText(text);
            Q_EMIT e->textEdited(text);
        };
        {
            // Esc after changes: nothing handed back. A count below zero means none
            // was entered and shows as an empty entry, like 0.
            gZeugnis->FST = -1;
            gZeugnis->FSTUE = -1;
            TfrmZeugnisdaten d(s.db(), editor);
            d.Fuellen();
            d.Vorbereiten();
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("eFST"))->text(), QString());
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("eFSTUE"))->text(), QString());
            // Back to 0, so that the later blocks do not start from the negative counts.
            gZeugnis->FST = 0;
            gZeugnis->FSTUE = 0;
            typ(d, "eSchuelerName", QStringLiteral("Anders"));
            QVERIFY(d.MDataChanged());
            // Esc drops the mark for changes as well. That is why Abschliessen(true) afterwards
            // still returns false and the pupil keeps the name "Kaya", though the entry said
            // "Anders".
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.MDataChanged());
            QVERIFY(!d.Abschliessen(true));
            QCOMPARE(gSchueler->Name, QStringLiteral("Kaya"));
        }
        {
            TfrmZeugnisdaten d(s.db(), editor);
            d.Fuellen();
            d.Vorbereiten();
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("eVSP"))->text(), QStringLiteral("5"));
            typ(d, "eFTG", QStringLiteral("10"));
            typ(d, "eFTGUE", QStringLiteral("3"));
            // With 5 in eVSP, 7 unexcused is more than there are in all.
            typ(d, "eVSPUE", QStringLiteral("7"));
            QVERIFY(d.MDataChanged());
            // More unexcused than in all: refused, nothing handed back.
            QVERIFY(!d.Abschliessen(true));
            QCOMPARE(presenter().last().instruction, QStringLiteral("Fehlzeiten"));
            // The entries 10 and 3 were valid in themselves, but one bad pair holds back the whole
            // dialog: the record still has its 0.
            QCOMPARE(gZeugnis->FTG, 0);
            typ(d, "eVSPUE", QStringLiteral("2"));
            auto *abschluss = d.findChild<QComboBox *>(QStringLiteral("eAbschluss"));
            abschluss->setCurrentIndex(0);
            // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so the
            // signal has to be sent by hand here too.
            Q_EMIT abschluss->activated(0);
            QVERIFY(d.Abschliessen(true));
            QCOMPARE(gZeugnis->FTG, 10);
            QCOMPARE(gZeugnis->FTGUE, 3);
            // The excused count is worked out, not typed: 10 in all less 3 unexcused gives 7. In
            // the same way VSPE below is 5 - 2 = 3, which is read from the dialog.
            QCOMPARE(gZeugnis->FTGE, 7);
            QCOMPARE(gZeugnis->VSP, 5);
            QCOMPARE(gZeugnis->VSPUE, 2);
            QCOMPARE(d.VSPE, 3);
            // "--": no leaving certificate, in the record and in the pupil row.
            QCOMPARE(gSchueler->Abschluss, QString());
            // A NULL also turns into an empty string here, so the check accepts a cleared column
            // in either form.
            QCOMPARE(s.value(QStringLiteral("SELECT Abschluss FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), pid}}).toString(),
                     QString());
        }
        {
            // Only a school name: the pupil row is not written.
            s.db().exec(QStringLiteral("UPDATE Schueler SET Name='Kaya-Neu' WHERE ID=:P"), {{QStringLiteral("P"), pid}});
            TfrmZeugnisdaten d(s.db(), editor);
            d.Fuellen();
            d.Vorbereiten();
            typ(d, "eSchulname1", QStringLiteral("GS am See"));
            QVERIFY(d.Abschliessen(true));
            QCOMPARE(gSchule->schulname1, QStringLiteral("GS am See"));
            QCOMPARE(s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), pid}}).toString(),
                     QStringLiteral("Kaya-Neu"));
        }
        {
            // A locked card in the target half-year is not deleted: the move is refused and
            // nothing changes. Another pupil's locked card there does not stand in the way.
            const int mitschueler = s.pupil(QStringLiteral("Kern"), QStringLiteral("Mia"), QStringLiteral("4a"));
            s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Zeugnisdaten, MLock) "
                                         "VALUES (:P, '2024/2025', 2, 'KVZ', :D, :L)"),
                          {{QStringLiteral("P"), mitschueler}, {QStringLiteral("D"), daten}, {QStringLiteral("L"), true}});
            // The lock is set on the card in the target half-year; zid, the card to be moved,
            // stays unlocked. So the refusal can only be due to the target.
            s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"), {{QStringLiteral("L"), true}, {QStringLiteral("Z"), ziel}});
            TfrmZeugnisdaten d(s.db(), editor);
            d.Fuellen();
            d.Vorbereiten();
            // The list begins with 1999/2000 at index 0 and goes up by one year, so index 25 is
            // 1999 + 25 = 2024.
            d.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentIndex(25); // 2024/2025
            d.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
            // Queued before the call, because the presenter answers while HalbjahrAendern is still
            // running.
            presenter().answerButton(1);
            QVERIFY(!d.HalbjahrAendern());
            QVERIFY(!d.MHalbjahrwechsel);
            QVERIFY(presenter().last().content.contains(QStringLiteral("gesperrt")));
            // A refused move has to leave three things alone: the record in memory, the locked
            // target row and the half-year of the card in work.
            QCOMPARE(gZeugnis->Halbjahr, 1);
            QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), ziel}}), 1);
            QCOMPARE(s.value(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}}).toInt(), 1);
            // Unlocked again, since the next block needs a target that may be deleted.
            s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"), {{QStringLiteral("L"), false}, {QStringLiteral("Z"), ziel}});
        }
        {
            // The move: "Ändern" only for another half-year; the target card goes with the move.
            TfrmZeugnisdaten d(s.db(), editor);
            d.Fuellen();
            d.Vorbereiten();
            auto *jahr = d.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"));
            auto *halb = d.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"));
            auto *aendern = d.findChild<QPushButton *>(QStringLiteral("btAendern"));
            QVERIFY(!aendern->isEnabled());
            QCOMPARE(jahr->itemText(0), QStringLiteral("1999/2000"));
            // Looked up by its text, after the first entry of the list was checked one line above.
            jahr->setCurrentIndex(jahr->findText(QStringLiteral("2024/2025")));
            // Index 0 is the first half-year, so together with 2024/2025 this is the period the
            // card already has, and the button must stay off.
            halb->setCurrentIndex(0);
            QVERIFY(!aendern->isEnabled());
            halb->setCurrentIndex(1);
            QVERIFY(aendern->isEnabled());
            presenter().answerButton(1);
            QVERIFY(d.HalbjahrAendern());
            QVERIFY(d.MHalbjahrwechsel);
            QCOMPARE(gZeugnis->Halbjahr, 2);
            QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), ziel}}), 0);
            QCOMPARE(s.value(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}}).toInt(), 2);
            // Two cards remain in the half-year: the moved one and the locked one of Mia Kern from
            // the block before. A count of 1 would mean that the move had deleted a card of
            // another pupil.
            QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("Schuljahr='2024/2025' AND Halbjahr=2")), 2);
        }
        {
            // A move that cannot be stored leaves everything where it was.
            const int andere = int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, "
                                                                "Zeugnisdaten) VALUES (:P, '2023/2024', 1, 'KVZ', :D)"),
                                                 {{QStringLiteral("P"), pid}, {QStringLiteral("D"), daten}}));
            // No card has this ID, so there is no row whose half-year could be changed and the
            // move has to fail.
            gZeugnis->ZID = 999999;
            TfrmZeugnisdaten d(s.db(), editor);
            d.Fuellen();
            d.Vorbereiten();
            // Counted as before: 1999 + 24 = 2023.
            d.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentIndex(24); // 2023/2024
            d.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(0);
            presenter().answerButton(1);
            QVERIFY(!d.HalbjahrAendern());
            // Still the 2 left by the successful move above. The target half-year would be 1, so a
            // record changed too early would show.
            QCOMPARE(gZeugnis->Halbjahr, 2);
            QCOMPARE(s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), andere}}), 1);
            // The real ID goes back in, because the dialog for the picture below reads the same
            // record.
            gZeugnis->ZID = zid;
        }
        TfrmZeugnisdaten bild(s.db(), editor);
        bild.Fuellen();
        bild.Vorbereiten();
        speichern(bild, QStringLiteral("zeugnisdaten.png"));
    }

    // The footer's picker takes the promotion remark's code from the table of area "VS";
    // the absence page prints the pupil's list of the period shown.
    void zeugnisdatenKnoepfe_data() { addEngineRows(); }
    void zeugnisdatenKnoepfe()
    {
        KV_PUPILS_DB(s);
        const int pid = s.pupil(QStringLiteral("Kaya"), QStringLiteral("Lena"), QStringLiteral("4a"));
        // A second pupil in the same class, so that the ID passed on for printing could be a wrong
        // one.
        s.pupil(QStringLiteral("Kern"), QStringLiteral("Mia"), QStringLiteral("4a"));
        const QByteArray daten = karte();
        const int zid = int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Formulartyp, Zeugnisdaten) "
                                                         "VALUES (:P, '2024/2025', 1, 'KVZ', :D)"),
                                          {{QStringLiteral("P"), pid}, {QStringLiteral("D"), daten}}));
        // Two modules of the area "VS" and one of the area "AV". The third is there to be left
        // out: if it turned up in the picker, the area filter would not be working.
        for (const auto &[kz, bereich] : {std::pair{"VSX1", "VS"}, std::pair{"VSX2", "VS"}, std::pair{"AVX1", "AV"}})
            s.db().insert(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, KZ, Text, Fachbereich, Wertung) "
                                         "VALUES (1, 0, :KZ, :T, :B, 0)"),
                          {{QStringLiteral("KZ"), QLatin1String(kz)}, {QStringLiteral("T"), QStringLiteral("Text ") + QLatin1String(kz)},
                           {QStringLiteral("B"), QLatin1String(bereich)}});
        QVERIFY(gTextbausteine);
        // gTextbausteine outlives this case, and a failing QVERIFY leaves the function at once.
        // The guard clears the area on that way out as well.
        const auto bereichZurueck = qScopeGuard([] { gTextbausteine->ABereich.clear(); });
        gTextbausteine->ASammlungID = 1;
        // Starts with no area chosen, so the restriction to "VS" seen in the picker must come from
        // the button itself.
        gTextbausteine->ABereich.clear();
        gTextbausteine->AWertung = 0;
        gTextbausteine->SetSammlungen();
        gTextbausteine->SetFachbereiche();
        QVERIFY(kopfLaden(s.db(), pid, zid));
        // A code that differs from both inserted "VS" modules, so the entry shows clearly whether
        // the picker has replaced it. It is set after kopfLaden because that clears the record.
        gZeugnis->VersetzungsvermerkKZ = QStringLiteral("VS0");
        // These two dates are the period that the print button has to hand on, and they are
        // compared again at the end.
        gSchule->DatErsterSchultagHJ = QDate(2024, 8, 5);
        gSchule->DatLetzterSchultagHJ = QDate(2025, 1, 31);
        // Takes down what the print service was called with; mal counts the calls.
        struct Druck {
            int pid = 0;
            QDate von, bis;
            int mal = 0;
        } druck;
        // A reference to the service shared by the whole program, so assigning to it replaces the
        // print function for everyone.
        auto &seam = TfrmSchuelerdaten::services().PrintFehlzeiten;
        const auto zurueck = qScopeGuard([&seam, vorher = seam] { seam = vorher; });
        // Set before the dialog is built, as the state of its print button depends on whether this
        // service exists. The new count is worked out from the old one before the assignment
        // overwrites it.
        seam = [&druck](QWidget *, int p, const QDate &von, const QDate &bis) { druck = {p, von, bis, druck.mal + 1}; };
        wp::Editor editor;
        QVERIFY(editor.loadData(daten));
        TfrmZeugnisdaten d(s.db(), editor);
        d.Fuellen();
        d.Vorbereiten();
        auto *kz = d.findChild<QLineEdit *>(QStringLiteral("eVersetzungsvermerkKZ"));
        QCOMPARE(kz->text(), QStringLiteral("VS0"));
        // The picker opens on area "VS": only its modules; the ticked one goes into the entry.
        QStringList gezeigt;
        // Runs when the picker opens. It first notes code and area of the rows, starting at 1
        // because row 0 is the heading, then ticks VSX2 and presses the real OK button, so that
        // the dialog's own acceptance code decides the result.
        presenter().answerDialog([&gezeigt](QDialog *w) {
            auto *grid = w->findChild<ui::StringGrid *>(QStringLiteral("sgTB"));
            for (int r = 1; r < grid->grid()->gridRows(); ++r)
                gezeigt << grid->grid()->cell(r, tbgrid::ColKZ) + QLatin1Char(' ') + grid->grid()->cell(r, tbgrid::ColBereich);
            for (int r = 1; r < grid->grid()->gridRows(); ++r)
                if (grid->grid()->cell(r, tbgrid::ColKZ) == QLatin1String("VSX2"))
                    tbgrid::setTicked(grid, r, true);
            w->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
            return w->result();
        });
        auto *picker = d.findChild<QPushButton *>(QStringLiteral("btVersetzungsvermerkKZ"));
        QVERIFY(picker && picker->isEnabled());
        picker->click();
        // Three conditions: both "VS" modules are listed, and the number of rows ending in " VS",
        // or in a sub-area such as " VS.1", equals the number of all rows. "VSX1 VS" passes, while
        // "AVX1 AV" would make the numbers differ. The first two keep an empty list from passing.
        QVERIFY2(gezeigt.contains(QStringLiteral("VSX1 VS")) && gezeigt.contains(QStringLiteral("VSX2 VS")) &&
                     gezeigt.filter(QRegularExpression(QStringLiteral(" VS(\\.\\d)?$"))).size() == gezeigt.size(),
                 qPrintable(gezeigt.join(u'|')));
        QCOMPARE(kz->text(), QStringLiteral("VSX2"));
        QVERIFY(d.MDataChanged());
        // Cancelled: the entry keeps its code.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        picker->click();
        QCOMPARE(kz->text(), QStringLiteral("VSX2"));
        QVERIFY(d.Abschliessen(true));
        // The code reaches the record with Abschliessen; until then it stood in the entry alone.
        QCOMPARE(gZeugnis->VersetzungsvermerkKZ, QStringLiteral("VSX2"));
        // The print button: this pupil, the period the page shows.
        auto *drucken = d.findChild<QPushButton *>(QStringLiteral("btFehlzeitenDrucken"));
        QVERIFY(drucken && drucken->isEnabled());
        drucken->click();
        // Emptied after the click so that the next dialog is built without a print service. What
        // was noted in druck stays, and the guard still brings back the former function.
        seam = nullptr;
        QCOMPARE(druck.mal, 1);
        QCOMPARE(druck.pid, pid);
        QCOMPARE(druck.von, QDate(2024, 8, 5));
        QCOMPARE(druck.bis, QDate(2025, 1, 31));
        // Without the list engine the button is off, not a button that does nothing.
        TfrmZeugnisdaten ohne(s.db(), editor);
        QVERIFY(!ohne.findChild<QPushButton *>(QStringLiteral("btFehlzeitenDrucken"))->isEnabled());
    }

    void formularauswahl()
    {
        PupilsDB s;
        CaseFolder dir;
        dir.write(QStringLiteral("Formulare/Zeugnis NI/Grundschule/Zeugnis GS 3.1.kvz"), karte());
        dir.write(QStringLiteral("Formulare/Zeugnis NI/Grundschule/Zeugnis HS 9.kvz"), karte());
        // A folder "Bilder" inside a category stays selectable, as checked below, unlike the one
        // at the top level.
        dir.write(QStringLiteral("Formulare/Zeugnis NI/Bilder/Zeugnis GS Bild.kvz"), karte());
        // "Klassenlisten", the top-level "Bilder" and the "Präsentation Konferenz" in mixed case
        // must not appear among the categories; the spelling in capitals must.
        dir.write(QStringLiteral("Formulare/Klassenlisten/Liste.kvz"), karte());
        dir.write(QStringLiteral("Formulare/Bilder/x.png"), QByteArray("x"));
        dir.write(QStringLiteral("Formulare/PR\u00C4SENTATION KONFERENZ/y.kvz"), karte());
        dir.write(QStringLiteral("Formulare/Pr\u00E4sentation Konferenz/y.kvz"), karte());
        dir.write(QStringLiteral("Formulare/Zeugnis HE/Zeugnis RS 5.kvz"), karte());
        // The filter is a global setting, so it is emptied before the tree is built for the first
        // time.
        UserSettings.FilterFormulare.clear();

        TfrmFormularAuswahl w;
        w.Directory = dir.file(QStringLiteral("Formulare"));
        w.Vorbereiten(QStringLiteral("Zeugnis NI"));
        QStringList kategorien;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            kategorien << w.model()->item(r)->text();
        // Only ASCII letters are compared without case: the umlaut spelled upper-case stays.
        QCOMPARE(kategorien, QStringList({QStringLiteral("PR\u00C4SENTATION KONFERENZ"), QStringLiteral("Zeugnis HE"),
                                          QStringLiteral("Zeugnis NI")}));
        QVERIFY(w.SelectPath(QStringLiteral("Zeugnis NI/Bilder/Zeugnis GS Bild")));
        // The path leaves off everything from the first dot of the file name: "Zeugnis GS 3"
        // stands for "Zeugnis GS 3.1.kvz". FileName then has the full name again.
        QVERIFY(w.SelectPath(QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS 3")));
        QCOMPARE(w.FileName, w.Directory + QStringLiteral("/Zeugnis NI/Grundschule/Zeugnis GS 3.1.kvz"));
        // The relative name is written with backslashes while FileName uses slashes. The relative
        // form is the one kept as the default of a class, so changing the separator would no
        // longer match stored defaults.
        QCOMPARE(w.FileNameRel, QStringLiteral("Zeugnis NI\\Grundschule\\Zeugnis GS 3.1.kvz"));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btOK"))->isEnabled());
        w.Bestaetigen(QStringLiteral("3a"));
        QCOMPARE(GetZeugnisformularVorgabe(QStringLiteral("3a")), QStringLiteral("Zeugnis NI\\Grundschule\\Zeugnis GS 3.1.kvz"));
        speichern(w, QStringLiteral("formularauswahl.png"));

        // The filter: only "Zeugnis GS"; a category without one shows the note.
        UserSettings.FilterFormulare = QStringLiteral("GS");
        // The tree was built by Vorbereiten, so a changed filter needs a new build to take effect.
        w.BuildTree();
        QVERIFY(w.SelectPath(QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS 3")));
        QVERIFY(!w.SelectPath(QStringLiteral("Zeugnis NI/Grundschule/Zeugnis HS 9")));
        QVERIFY(w.SelectPath(QStringLiteral("Zeugnis HE")));
        // Row 1 is "Zeugnis HE", the second category of the list above. Its one form is "Zeugnis
        // RS 5", which the filter "GS" removes, so the note takes its place.
        w.ExpandNode(w.model()->item(1));
        QCOMPARE(w.model()->item(1)->child(0)->text(),
                 QStringLiteral("Kein Formular f\u00FCr die ausgew\u00E4hlte Schulform installiert (Klicken Sie auf "
                                "\"Formulare herunterladen\")"));
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btDownload"))->styleSheet(), QStringLiteral("color: red;"));
        // Emptied again, because the windows opened further down read the same setting.
        UserSettings.FilterFormulare.clear();

        // Preview button hidden when the caller previews itself.
        TfrmFormularAuswahl ohneVorschau;
        ohneVorschau.Directory = w.Directory;
        // Has to be set before Vorbereiten. Despite its name, true takes the button away.
        ohneVorschau.EnablePreview = true;
        ohneVorschau.Vorbereiten(QStringLiteral("Zeugnis NI"));
        QVERIFY(ohneVorschau.SelectPath(QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS 3")));
        // isHidden tells whether the button was hidden on purpose. isVisible would be false in any
        // case, since the window is never shown.
        QVERIFY(ohneVorschau.findChild<QPushButton *>(QStringLiteral("btPreview"))->isHidden());

        // Cancelling: no file, no class default.
        presenter().answerDialog([](QDialog *d) {
            auto *a = static_cast<TfrmFormularAuswahl *>(d);
            a->SelectPath(QStringLiteral("Zeugnis NI/Grundschule/Zeugnis HS 9"));
            return int(QDialog::Rejected);
        });
        QCOMPARE(ZeugnisformularAuswaehlen(nullptr, w.Directory, QStringLiteral("Zeugnis NI"), QStringLiteral("4b")), QString());
        // Class 4b is asked for because 3a already got a default above, which would hide a wrong
        // write.
        QCOMPARE(GetZeugnisformularVorgabe(QStringLiteral("4b")), QString());

        // A missing folder: "Fehler 202", an empty tree.
        TfrmFormularAuswahl fehlt;
        fehlt.Directory = dir.file(QStringLiteral("gibtsnicht"));
        fehlt.Vorbereiten(QString());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Fehler 202"));
        QCOMPARE(fehlt.model()->rowCount(), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below, after the
// definition.
KV_TEST_MAIN(TestZeugnisfenster)
#include "tst_zeugnisfenster.moc"
