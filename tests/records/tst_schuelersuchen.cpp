/*
 * Drives the pupil search window the way a user would and compares the hit list, the labels and
 * the ID it hands back. The cases put pupils into a database first, open the window on it, and
 * then search through type() or, where the window runs as a dialog, through a scripted answer.
 * Matching is expected at the start of the surname, of the first name after a mode switch, or on
 * the pupil number.
 */
#include "PupilsDB.h"
#include "records/fSchueler_Suchen.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace kvtest;

class TestSchuelerSuchen : public QObject {
    Q_OBJECT
    static void type(TfrmSchuelerSuchen &w, const QString &text)
    {
        // The window is reached by object names, so these are part of what the tests rely on:
        // findChild returns null for a name that is gone. DoSearch is called directly, so the hits
        // can be compared as soon as this helper returns.
        auto *e = w.findChild<QLineEdit *>(QStringLiteral("eSuche"));
        e->setText(text);
        w.DoSearch();
    }
    static QString label(TfrmSchuelerSuchen &w, const char *name)
    {
        return w.findChild<QLabel *>(QLatin1String(name))->text();
    }
private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void search_data() { addEngineRows(); }
    void search()
    {
        KV_PUPILS_DB(s);
        s.pupil(QStringLiteral("Müller"), QStringLiteral("Zoe"), QStringLiteral("5a"),
                {{QStringLiteral("SNR"), 12}});
        // Both pupils have number 12, and Adam is inserted after Müller. The expected list starts
        // with Adam, so it proves sorting by name and not order of insertion.
        const int first = s.pupil(QStringLiteral("Adam"), QStringLiteral("Berta"), QStringLiteral("6b"),
                                  {{QStringLiteral("SNR"), 12}});
        s.pupil(QStringLiteral("MÜNCH"), QStringLiteral("Anna"), QString());
        // This pupil and the next match "mü" only by first name, which keeps them out of the
        // surname search and makes them the only hits after the mode switch.
        s.pupil(QStringLiteral("Mueller"), QStringLiteral("Mü"), QStringLiteral("7c"));
        s.pupil(QStringLiteral("Meier"), QStringLiteral("Müsli"), QStringLiteral("7c"));
        TfrmSchuelerSuchen w(s.db());
        auto *ok = w.findChild<QPushButton *>(QStringLiteral("btOK"));
        type(w, QStringLiteral("12"));
        QCOMPARE(w.entries(),
                 (QStringList{QStringLiteral("Adam, Berta 6b"), QStringLiteral("Müller, Zoe 5a")}));
        // The first hit is selected without a click, hence Adam's ID, an enabled OK button and
        // filled labels.
        QCOMPARE(w.auswahlID(), first);
        QVERIFY(ok->isEnabled());
        QCOMPARE(label(w, "lbAuswahlSID"), QStringLiteral("SNR 12"));
        QCOMPARE(label(w, "lbAuswahlName"), QStringLiteral("Adam, Berta  6b"));
        // Unicode folding; a pupil without class still shows.
        type(w, QStringLiteral("mü"));
        // "Mueller" is absent: folding covers upper and lower case, but "ue" does not count as
        // "ü".
        QCOMPARE(w.entries(), (QStringList{QStringLiteral("Müller, Zoe 5a"), QStringLiteral("MÜNCH, Anna")}));
        type(w, QStringLiteral("   "));
        QVERIFY(w.entries().isEmpty());
        QVERIFY(!ok->isEnabled());
        // The window has not been shown, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the table itself is hidden.
        QVERIFY(!w.findChild<QTableView *>(QStringLiteral("dgBenutzer"))->isVisibleTo(&w));
        // First-name mode.
        type(w, QStringLiteral("mü"));
        // No search is started after the switch, so ToggleMode has to search again with the text
        // still in the field.
        w.ToggleMode();
        QCOMPARE(w.mode(), QStringLiteral("VN"));
        QCOMPARE(label(w, "lbHinweis"), QStringLiteral("Vornamen oder Schüler-Nr. (SNR) eingeben."));
        QCOMPARE(w.entries(),
                 (QStringList{QStringLiteral("Mü Mueller 7c"), QStringLiteral("Müsli Meier 7c")}));
        // Wildcards typed by the user only widen the search.
        type(w, QStringLiteral("%'"));
        QVERIFY(w.entries().isEmpty());
    }

    // What the user types is text on both engines: "%" and "_" find only
    // themselves, a trailing backslash finds the name that ends so; a name with
    // markup shows as it is written.
    void sonderzeichen_data()
    {
        addEngineRows({QStringLiteral("pro%"), QStringLiteral("unter_"), QStringLiteral("back\\"),
                       QStringLiteral("%"), QStringLiteral("<b>")});
    }
    void sonderzeichen()
    {
        KV_PUPILS_DB(s);
        QFETCH(QString, fall);
        const QString markup = QStringLiteral("<b>Meier</b><span style='font-size:1px'>Schmidt</span>");
        // The names come in pairs that differ in one character. If "%" or "_" acted as a wildcard,
        // "pro%" would also bring Proxzent and "unter_" also Unterxstrich.
        for (const QString &name : {QStringLiteral("Pro%zent"), QStringLiteral("Proxzent"), QStringLiteral("Unter_strich"),
                                    QStringLiteral("Unterxstrich"), QStringLiteral("Back\\"), markup})
            s.pupil(name, QStringLiteral("Kim"), QStringLiteral("5a"));
        // "%" expects nothing although Pro%zent contains one, because the match begins at the
        // start of the name. A data row without an entry here would silently expect an empty list,
        // since value() returns one for an unknown key.
        const QHash<QString, QStringList> erwartet{
            {QStringLiteral("pro%"), {QStringLiteral("Pro%zent, Kim 5a")}},
            {QStringLiteral("unter_"), {QStringLiteral("Unter_strich, Kim 5a")}},
            {QStringLiteral("back\\"), {QStringLiteral("Back\\, Kim 5a")}},
            {QStringLiteral("%"), {}},
            {QStringLiteral("<b>"), {markup + QStringLiteral(", Kim 5a")}}};
        TfrmSchuelerSuchen w(s.db());
        type(w, fall);
        QCOMPARE(w.entries(), erwartet.value(fall));
        // QLabel guesses the format by default and would render such a name as rich text.
        for (const char *name : {"lbAuswahlName", "lbAuswahlSID"})
            QCOMPARE(w.findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
        if (fall == QLatin1String("<b>"))
            QVERIFY(label(w, "lbAuswahlName").startsWith(markup));
    }

    void executeResults_data() { addEngineRows(); }

    void executeResults()
    {
        KV_PUPILS_DB(s);
        const int id = s.pupil(QStringLiteral("Meier"), QStringLiteral("Anna"), QStringLiteral("5a"));
        TfrmSchuelerSuchen w(s.db());
        // The answer has to be in place before execute() runs the dialog. The cast holds because
        // the dialog being answered is w itself.
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("eSuche"))->setText(QStringLiteral("mei"));
            static_cast<TfrmSchuelerSuchen *>(d)->DoSearch();
            return int(QDialog::Accepted);
        });
        QCOMPARE(w.execute(), id);
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("eSuche"))->setText(QStringLiteral("mei"));
            static_cast<TfrmSchuelerSuchen *>(d)->DoSearch();
            return int(QDialog::Rejected);
        });
        // Cancelling gives -1 even though the search had found a pupil.
        QCOMPARE(w.execute(), -1);
        w.show();
        // Pictures are written only when the variable names a folder.
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR")) {
            type(w, QStringLiteral("m"));
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/suchen.png"));
        }
    }
};

KV_TEST_MAIN(TestSchuelerSuchen)
#include "tst_schuelersuchen.moc"
