/*
 * Builds and runs the modal window for the average-grade settings. The constructor only lays out
 * two tabs, one with the choices for decimals and method above a legend, the other with the table
 * of own averages. The values live outside the window, in the global DNotenListen and
 * gZeugnisnoten. execute() ties the steps together: load the lists, copy them into the widgets,
 * wait for the user and, only after "Speichern", copy the widgets back and store both parts.
 */
#include "records/fZeugnisnotenDX.h"

#include "platform/ui/Presenter.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLZeugnis.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Widgets and layouts are created without a parent where a tab, layout or table takes them over
// later, so Qt deletes them with the dialog. No values are filled in here; that is left to
// Anzeigen().
TfrmZeugnisnotenDX::TfrmZeugnisnotenDX(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZeugnisnotenDX"));
    setWindowTitle(QStringLiteral("Durchschnittsnoten"));
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pcDNoten"));

    auto *automatisch = new QWidget;
    automatisch->setObjectName(QStringLiteral("tbsAutomatisch"));
    auto *form = new QFormLayout;
    cbDNotenFormat = new QComboBox;
    cbDNotenFormat->setObjectName(QStringLiteral("cbDNotenFormat"));
    // The order of the entries carries meaning: Uebernehmen() stores the index plus 1 as the
    // number of decimals, so "2" at index 1 becomes 2.
    cbDNotenFormat->addItems({QStringLiteral("1"), QStringLiteral("2")});
    cbDNotenBerechnungsmethode = new QComboBox;
    cbDNotenBerechnungsmethode->setObjectName(QStringLiteral("cbDNotenBerechnungsmethode"));
    // The index itself is the stored method, 0 for "Runden" and 1 for "Abschneiden"; reordering
    // the entries would turn the meaning of saved settings around.
    cbDNotenBerechnungsmethode->addItems({QStringLiteral("Runden"), QStringLiteral("Abschneiden")});
    form->addRow(QStringLiteral("Kommastellen"), cbDNotenFormat);
    form->addRow(QStringLiteral("Berechnung von Durchschnittsnoten"), cbDNotenBerechnungsmethode);
    auto *erklaerung = new QGridLayout;
    // Explanatory text only; no average is calculated from these rows. A further entry gets its
    // own grid row without other changes.
    const char16_t *const zeilen[][2] = {
        {u"D =", u"Gesamtdurchschnitt über alle Fächer"},
        {u"D1 =", u"Durchschnitt Pflichtfächer (PF + WPF)"},
        {u"D2 =", u"Durchschnitt DE + MA + EN"},
        {u"D3 =", u"Durchschnitt PF+WPF ohne DE, MA, EN, FS"},
        {u"DGS1 =", u"Durchschnitt (DE + MA + SU)"},
        {u"DGS2 =", u"Durchschnitt (DE + MA + FS + SU)"},
        {u"DGS3 =", u"Durchschnitt (DE*2 + MA*2 + SU)"},
        {u"DLFXX =", u"Durchschnitt über alle Lernfelder (Noten LF1..LFx) gewichtet nach Zeitrichtwert"},
        {u"DLFXX2 =", u"DLFXX * 2"},
    };
    int zeile = 0;
    for (const auto &z : zeilen) {
        erklaerung->addWidget(new QLabel(QString::fromUtf16(z[0])), zeile, 0);
        erklaerung->addWidget(new QLabel(QString::fromUtf16(z[1])), zeile, 1);
        ++zeile;
    }
    auto *kurse =
        new QLabel(QStringLiteral("Noten in A- und E-Kursen werden bei der Durchschnittsberechnung um "
                                  "eine Note besser bewertet"));
    kurse->setWordWrap(true);
    auto *autoLayout = new QVBoxLayout(automatisch);
    autoLayout->addLayout(form);
    autoLayout->addSpacing(12);
    autoLayout->addLayout(erklaerung);
    autoLayout->addWidget(kurse);
    autoLayout->addStretch();
    tabs->addTab(automatisch, QStringLiteral("Automatische Durchschnittsnoten"));

    auto *eigene = new QWidget;
    eigene->setObjectName(QStringLiteral("tbsEigene"));
    auto *eigeneLayout = new QVBoxLayout(eigene);
    eigeneLayout->addWidget(new QLabel(QStringLiteral("Eigene Durchschnittsnoten DX1...DX50")));
    auto *worte = new QLabel(QStringLiteral("DX1W... DX50W = Berechnung wie DX1..DX50,  aber Note in Worten "
                                            "(z.B. 2,5 --> Zwei Komma Fünf)"));
    worte->setWordWrap(true);
    eigeneLayout->addWidget(worte);
    dgDXNoten = new QTableWidget(kDNotenListenAnzahl, 2);
    dgDXNoten->setObjectName(QStringLiteral("dgDXNoten"));
    dgDXNoten->setHorizontalHeaderLabels(
        {QStringLiteral("Durchschnitt"), QStringLiteral("Fächer (z.B. DE*2+MA+EN)")});
    dgDXNoten->verticalHeader()->hide();
    dgDXNoten->horizontalHeader()->setStretchLastSection(true);
    // Lists count from 1 and table rows from 0, so DX1 stands in row 0.
    for (int n = 1; n <= kDNotenListenAnzahl; ++n) {
        auto *code = new QTableWidgetItem(QStringLiteral("DX") + QString::number(n));
        // Enabled alone leaves out selecting and editing, so the code column stays fixed.
        code->setFlags(Qt::ItemIsEnabled);
        dgDXNoten->setItem(n - 1, 0, code);
        // The empty item must exist for each row: Anzeigen() and Uebernehmen() use item(n - 1, 1)
        // without a null check.
        dgDXNoten->setItem(n - 1, 1, new QTableWidgetItem);
    }
    eigeneLayout->addWidget(dgDXNoten);
    tabs->addTab(eigene, QStringLiteral("Eigene Durchschnittsnoten"));

    auto *buttons = new QDialogButtonBox;
    auto *btnOK = buttons->addButton(QStringLiteral("Speichern"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *btnCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    resize(620, 520);
}

// Without a gZeugnisnoten object the choices fall back to one decimal and "Runden".
void TfrmZeugnisnotenDX::Anzeigen()
{
    for (int n = 1; n <= kDNotenListenAnzahl; ++n)
        dgDXNoten->item(n - 1, 1)->setText(DNotenListen[n]);
    const int format = gZeugnisnoten ? gZeugnisnoten->DNotenFormat : 1;
    // A setting outside 1 and 2 shows (and keeps, when saved) one decimal.
    cbDNotenFormat->setCurrentIndex(format == 2 ? 1 : 0);
    // Any method other than 0 shows as "Abschneiden", so a stored 2 would become 1 on the next
    // save.
    cbDNotenBerechnungsmethode->setCurrentIndex(
        gZeugnisnoten && gZeugnisnoten->DNotenBerechnungsmethode != 0 ? 1 : 0);
}

// Changes memory only; execute() does the storing afterwards. Without gZeugnisnoten the lists are
// still taken over, and the two choices are dropped.
void TfrmZeugnisnotenDX::Uebernehmen()
{
    for (int n = 1; n <= kDNotenListenAnzahl; ++n) {
        QString liste = dgDXNoten->item(n - 1, 1)->text();
        // "DE * 2 + MA" becomes "DE*2+MA". Only the space character is removed, and the formula is
        // not checked.
        liste.remove(QLatin1Char(' '));
        DNotenListen[n] = liste;
    }
    if (gZeugnisnoten) {
        gZeugnisnoten->DNotenFormat = cbDNotenFormat->currentIndex() + 1;
        gZeugnisnoten->DNotenBerechnungsmethode = cbDNotenBerechnungsmethode->currentIndex();
    }
}

bool TfrmZeugnisnotenDX::execute()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    LoadDNotenListen();
    Anzeigen();
    // Restored before the dialog opens, otherwise the wait cursor would stay on while the user
    // edits.
    QGuiApplication::restoreOverrideCursor();
    // On cancel the edits stay in the widgets, and the lists in memory remain as loaded.
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    // Has to come before both saves, which take no arguments and so get nothing from the widgets
    // directly.
    Uebernehmen();
    SaveDNotenListen();
    // Stored at once, so the settings hold also when no school-data save follows.
    SaveZeugnisnotenEinstellungen();
    return true;
}
