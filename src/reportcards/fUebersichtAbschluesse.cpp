/*
 * Groups pupils by leaving certificate in a grid, hands them to a preview hook as a printable
 * list, and writes certificate labels into report-card documents. In the first window Vorbereiten
 * fills the class box and Zaehlen stores the choice in FKlasse, where an empty string stands for
 * the whole school. Uebernahme passes FKlasse on to the second window, which preselects that class
 * and gives the inherited batch run a callback that fills in one document. The preview hook has to
 * be set before the first window is constructed, since the print button is enabled or disabled
 * there and nowhere else in this code.
 */
#include "reportcards/fUebersichtAbschluesse.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLRTFMessageWPT.h"
#include "platform/db/Connection.h"
#include "platform/report/DataSource.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <stdexcept>

// Q_INIT_RESOURCE cannot be expanded inside a namespace, so this has to stay a global function.
// Drucken calls it before opening the preview.
void InitZeugnislistenResources()
{
    Q_INIT_RESOURCE(kv_zeugnislisten);
}

// The hook is a function-local static, created on the first call, so code running during static
// initialisation can already assign to it. Assign through the returned reference; changing a copy
// has no effect on the windows.
TListenVorschau &AbschluesseListenVorschau()
{
    static TListenVorschau vorschau;
    return vorschau;
}

// Both fields come from one lookup and differ in letter case alone: a label "Abitur" fills them
// with "Abitur" and "ABITUR". Saving the document is left to the caller.
void AbschlussEintragen(wp::Document &doc, const QString &code)
{
    const QString bz = AbschlussBezeichnung(code);
    FieldSetText(doc, QStringLiteral("Abschluss@zeugnis"), bz);
    FieldSetText(doc, QStringLiteral("AbschlussGB@zeugnis"), bz.toUpper());
}

namespace {
// Class value of the pupils who have left. The whole-school queries of Zaehlen and Drucken both
// exclude it and must stay alike, or the count and the printed list would cover different pupils.
const QString kAB = QStringLiteral("<AB>");
const QString kSchulfehler = QStringLiteral("Die Datenbank ist schreibgesch\u00FCtzt. Ver\u00E4nderungen sind zur Zeit nicht m\u00F6glich.");
} // namespace

// --- the overview

TfrmUebersichtAbschluesse::TfrmUebersichtAbschluesse(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmUebersichtAbschluesse"));
    setWindowTitle(QStringLiteral("Gesamt\u00FCbersicht Schulabschl\u00FCsse"));
    auto *v = new QVBoxLayout(this);
    auto *oben = new QHBoxLayout;
    oben->addWidget(new QLabel(QStringLiteral("Klasse"), this));
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    oben->addWidget(cbKlassen, 1);
    v->addLayout(oben);
    sgAbschluesse = new ui::StringGrid(this);
    sgAbschluesse->setObjectName(QStringLiteral("sgAbschluesse"));
    ui::StringGridModel *g = sgAbschluesse->grid();
    // One header row and one blank data row, three columns. Zaehlen keeps this minimum when it
    // finds nothing.
    g->setGridSize(2, 3);
    g->setFixed(1, 0);
    g->setRowCells(0, {QStringLiteral("Abschluss"), QStringLiteral("K\u00FCrzel"), QStringLiteral("Anzahl")});
    sgAbschluesse->setGridColumnWidth(0, 260);
    sgAbschluesse->setGridColumnWidth(1, 80);
    sgAbschluesse->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(sgAbschluesse, 1);
    auto *knoepfe = new QHBoxLayout;
    auto knopf = [this, knoepfe](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, so without this Enter
        // could trigger one of them.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
        return b;
    };
    QPushButton *btHelp = knopf("btHelp", QStringLiteral("Hilfe"));
    knoepfe->addStretch(1);
    QPushButton *btUebernahme = knopf("btUebernahme", QStringLiteral(" \u00DCbernahme in Zeugnisse"));
    QPushButton *btPrint = knopf("btPrint", QStringLiteral(" Drucken"));
    QPushButton *btClose = knopf("btClose", QStringLiteral("Schlie\u00DFen"));
    v->addLayout(knoepfe);
    // The hook is tested once, at construction; setting it later does not enable the button of a
    // window that already exists.
    btPrint->setEnabled(bool(AbschluesseListenVorschau()));

    // The activated signal comes from a choice by the user, not from filling the box in code, so
    // Vorbereiten has to call Zaehlen itself.
    connect(cbKlassen, &QComboBox::activated, this, [this] { Zaehlen(); });
    connect(btHelp, &QPushButton::clicked, this, [] { ShowRTFMessage(QStringLiteral("RFT_InfoAbschluesse"), QStringLiteral(" Hilfe")); });
    connect(btUebernahme, &QPushButton::clicked, this, [this] { Uebernahme(); });
    connect(btPrint, &QPushButton::clicked, this, [this] { Drucken(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 420);
}

void TfrmUebersichtAbschluesse::Vorbereiten()
{
    QStringList klassen;
    DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), klassen, QStringLiteral("<kein Leerstring>"), false);
    // The whole-school entry must stay at index 0: Zaehlen and Drucken test the index, not the
    // text, so a class that happens to be called "Schule" is still treated as a class.
    klassen.prepend(QStringLiteral("Schule"));
    cbKlassen->clear();
    cbKlassen->addItems(klassen);
    cbKlassen->setCurrentIndex(0);
    Zaehlen();
}

bool TfrmUebersichtAbschluesse::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Lets the database group the pupils and shows one grid row per certificate. The result is the
// number of certificates, not of pupils: 12 pupils with one code and 3 with another give two rows
// and the result 2. After a failed read it is 0.
int TfrmUebersichtAbschluesse::Zaehlen()
{
    FKlasse = cbKlassen->currentIndex() <= 0 ? QString() : cbKlassen->currentText();
    ui::StringGridModel *g = sgAbschluesse->grid();
    g->clearDataRows();
    QString sql = QStringLiteral("SELECT Abschluss, COUNT(Abschluss) AS Anzahl FROM schueler WHERE (Abschluss IS NOT NULL) ");
    db::Params p;
    if (FKlasse.isEmpty()) {
        // Pupils whose Klasse is NULL drop out as well, because comparing NULL with <> is not true
        // in SQL.
        sql += QStringLiteral("AND (Klasse<>:KlasseAB) ");
        p.insert(QStringLiteral("KlasseAB"), kAB);
    } else {
        sql += QStringLiteral("AND (Klasse=:Klasse) ");
        p.insert(QStringLiteral("Klasse"), FKlasse);
    }
    sql += QStringLiteral("GROUP BY Abschluss ORDER BY Abschluss");
    int n = 0;
    try {
        // The rows are copied out first, and the inner block ends the query object before the
        // labels are looked up and the grid is filled.
        QList<QStringList> zeilen;
        {
            db::Rows q = FDB.query(sql, p);
            while (q.next())
                zeilen << QStringList{q.value(0).toString(), q.value(1).toString()};
        }
        for (const QStringList &z : zeilen) {
            // The row count before the insert is the index of the new row, so rows are appended in
            // the order of the query.
            const int row = g->gridRows();
            g->insertGridRow(row);
            // The two leading spaces indent the cell and become part of its text; code that reads
            // a certificate code back from the grid has to trim it.
            g->setRowCells(row, {QStringLiteral("  ") + AbschlussBezeichnung(z.at(0)), QStringLiteral("  ") + z.at(0),
                                 z.at(1) == QLatin1String("0") ? QString() : z.at(1)});
            ++n;
        }
    } catch (const db::Error &e) {
        // The repair advice appears only if the error was not already reported as a lost
        // connection.
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Abschl\u00FCsse werden nicht angezeigt.")))
            ShowPlainMessage(QStringLiteral("Fehler 301: Abschl\u00FCsse konnte nicht gelesen werden.\nBitte f\u00FChren "
                                            "Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."));
    }
    // Puts a blank row under the header after an empty or failed read; it is not included in the
    // result.
    if (g->gridRows() < 2)
        g->insertGridRow(g->gridRows());
    return n;
}

// Copies the pupils with all their columns into memory, adds the certificate label as an extra
// column and passes the rows to the preview. Unlike Zaehlen it does not filter on Abschluss, so
// pupils without a certificate are in the list too.
bool TfrmUebersichtAbschluesse::Drucken()
{
    FKlasse = cbKlassen->currentIndex() <= 0 ? QString() : cbKlassen->currentText();
    if (!AbschluesseListenVorschau())
        return false;
    QString sql = QStringLiteral("SELECT * FROM schueler ");
    db::Params p;
    if (FKlasse.isEmpty()) {
        sql += QStringLiteral("WHERE (Klasse <>:KlasseAB) ");
        p.insert(QStringLiteral("KlasseAB"), kAB);
    } else {
        sql += QStringLiteral("WHERE (Klasse = :Klasse) ");
        p.insert(QStringLiteral("Klasse"), FKlasse);
    }
    sql += QStringLiteral("ORDER BY ") + FDB.dialect().germanOrder(QStringLiteral("Name")) + QStringLiteral(", ") +
           FDB.dialect().germanOrder(QStringLiteral("Vorname"));
    // Declared outside the try block because the rows must outlive the query and still exist when
    // the preview runs.
    std::unique_ptr<report::MemoryDataSource> zeilen;
    try {
        db::Rows q = FDB.query(sql, p);
        QStringList spalten;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            spalten << r.fieldName(i);
        const int abschluss = r.indexOf(QStringLiteral("Abschluss")); // names are found in any letter case
        spalten << QStringLiteral("AbschlussBezeichnung");
        zeilen = std::make_unique<report::MemoryDataSource>(QStringLiteral("Schueler"), spalten);
        while (q.next()) {
            QVariantList werte;
            for (int i = 0; i < r.count(); ++i)
                werte << q.value(i);
            // The value order must match the column list, so the label comes last here as it does
            // there. If the table has no Abschluss column, the label of an empty code is used.
            werte << AbschlussBezeichnung(abschluss >= 0 ? q.value(abschluss).toString() : QString());
            zeilen->addRow(werte);
        }
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Die Liste der Schulabschlüsse konnte nicht gelesen werden"),
                          MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    if (zeilen->rowCount() == 0) {
        ShowPlainMessage(QStringLiteral("Keine passenden Daten vorhanden."));
        return false;
    }
    InitZeugnislistenResources();
    // The preview receives a raw pointer, while the rows stay owned by this method and are
    // destroyed when it returns. A hook must therefore be finished with them before it returns.
    AbschluesseListenVorschau()(this, QStringLiteral("Formular "), zeilen.get(), QStringLiteral("FR3_Liste_Schulabschluesse"));
    return true;
}

void TfrmUebersichtAbschluesse::Uebernahme()
{
    // A missing gProg blocks the transfer just as a refused password does.
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    if (gProg->ReadOnly) {
        ShowPlainMessage(kSchulfehler);
        return;
    }
    TfrmAbschluesseInFormulare w(FDB, this);
    // FKlasse holds the class of the last count or print; an empty one selects "<alle>" in the
    // transfer window.
    w.Execute(FKlasse);
}

// --- the transfer

TfrmAbschluesseInFormulare::TfrmAbschluesseInFormulare(db::Connection &c, QWidget *parent)
    : TfrmZeugnisStapel(c, QStringLiteral(" Ausf\u00FChren"), parent)
{
    setObjectName(QStringLiteral("frmAbschluesseInFormulare"));
    lbTitel->setText(QStringLiteral("Abschl\u00FCsse in Zeugnisformulare eintragen"));
    // The title label, the work area, the run button and the help button are inherited; this
    // constructor fills the work area and connects the buttons.
    auto *v = new QVBoxLayout(werkzeug());
    auto *text = ZLTextLabel(
        QStringLiteral("Wenn Sie die erreichten Schulabschl\u00FCsse bei den Sch\u00FClerstammdaten unter "
                       "\"Ansicht>Sch\u00FClerdaten>Unterricht\" eingetragen haben, k\u00F6nnen Sie hier die "
                       "entsprechende "
                       "Abschlussbezeichnung in die Zeugnisformulare \u00FCbernehmen. Die Zeugnisse "
                       "m\u00FCssen dazu vorher bereits "
                       "angelegt sein und ein spezielles Abschlusszeugnisformular verwenden, in dem ein "
                       "Datenfeld mit dem Namen "
                       "\"Abschluss@zeugnis\" enthalten ist. (--> Anleitung)."),
        QString(), werkzeug());
    v->addWidget(text);
    auto *zeile = new QHBoxLayout;
    // The school's own word for a group replaces "Klasse" when one is set.
    auto *lbKlasse = new QLabel(gSchule && !gSchule->Gruppenbezeichnung.isEmpty() ? gSchule->Gruppenbezeichnung : QStringLiteral("Klasse"),
                                werkzeug());
    lbKlasse->setObjectName(QStringLiteral("lbKlasse"));
    cbKlassen = new QComboBox(werkzeug());
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    zeile->addWidget(lbKlasse);
    zeile->addWidget(cbKlassen, 1);
    v->addLayout(zeile);
    lbHalbjahr = new QLabel(werkzeug());
    lbHalbjahr->setObjectName(QStringLiteral("lbHalbjahr"));
    v->addWidget(lbHalbjahr);
    v->addStretch(1);
    connect(cbKlassen, &QComboBox::activated, this, [this] { ListeFuellen(cbKlassen->currentText(), true); });
    connect(btAusfuehren, &QPushButton::clicked, this, [this] { btAusfuehrenClick(); });
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoAbschluesse"), QStringLiteral(" Hilfe")); });
}

void TfrmAbschluesseInFormulare::Vorbereiten(const QString &aKlasse)
{
    setWindowTitle(QStringLiteral(" ") + (gProg ? gProg->FAFileName : QString()));
    FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    // Without school data the window falls back to an empty school year and the first half-year.
    FHalbjahr = gSchule ? gSchule->Halbjahr : 1;
    QStringList klassen;
    DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), klassen, QStringLiteral("<kein Leerstring>"), false);
    klassen.prepend(QStringLiteral("<alle>"));
    cbKlassen->clear();
    cbKlassen->addItems(klassen);
    // Both an empty class and "*" mean all classes. A class missing from the box gives index -1,
    // which leaves nothing chosen and passes an empty text to ListeFuellen below.
    cbKlassen->setCurrentIndex(aKlasse.isEmpty() || aKlasse == QLatin1String("*") ? 0 : cbKlassen->findText(aKlasse));
    lbHalbjahr->setText(QStringLiteral("Schuljahr ") + FSchuljahr + QStringLiteral("   ") + QString::number(FHalbjahr) +
                        QStringLiteral(". Halbjahr"));
    ListeFuellen(cbKlassen->currentText(), true);
}

bool TfrmAbschluesseInFormulare::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Answer 1 is the first button, "Abschlüsse eintragen"; after any other answer the method returns
// an empty list and no document is touched.
QList<TStapelErgebnis> TfrmAbschluesseInFormulare::btAusfuehrenClick()
{
    if (ShowQuestionDialog(this, QStringLiteral("Abschl\u00FCsse in Zeugnisformulare eintragen?"),
                           QStringLiteral("Die Abschlussbezeichnungen werden bei allen Zeugnissen der ausgew\u00E4hlten Klasse in die "
                                          "Formulare eintragen."),
                           QStringLiteral("Abschl\u00FCsse eintragen"), QStringLiteral("Abbrechen")) != 1)
        return {};
    // The callback captures nothing and works on the card and document it is given. The
    // certificate is read by pupil ID at that moment, so it is the current one, not a value loaded
    // with the list.
    const QList<TStapelErgebnis> erg = Lauf([](db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc, db::Params &) {
        // Null only when the pupil is gone.
        const QVariant code = c.scalar(QStringLiteral("SELECT COALESCE(Abschluss, '') FROM Schueler WHERE ID=:SID"),
                                       {{QStringLiteral("SID"), zeile.SchuelerID}});
        // COALESCE turns a pupil without a certificate into an empty text, which goes on to the
        // fields. A missing pupil raises an exception instead, so the fields keep their content.
        if (code.isNull())
            throw std::runtime_error("Der Sch\u00FCler des Zeugnisses wurde nicht gefunden");
        AbschlussEintragen(doc, code.toString());
    });
    Zusammenfassen(erg, QStringLiteral("Abschl\u00FCsse in Zeugnis eingetragen"),
                   QStringLiteral("Die Abschlussbezeichnungen wurden bei allen Sch\u00FClern in die Zeugnisformulare eingetragen,soweit "
                                  "die Zeugnisse vorher mit einem Abschlusszeugnisformular angelegt wurden, in dem entspechende "
                                  "Datenfelder vorgesehen sind.<br><br>F\u00FCr Sch\u00FCler, die keinen Abschluss erreicht haben oder ein "
                                  "anderes Formular erhalten sollen, k\u00F6nnen Sie dieses im Zeugnisfenster (Ansicht>Zeugnis) \u00FCber das "
                                  "Formularauswahl-Symbol nachtr\u00E4glich wechseln."));
    return erg;
}
