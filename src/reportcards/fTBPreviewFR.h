#pragma once
// The printed list of the text modules of one collection: preview, print, PDF.

#include <QDialog>
#include <memory>

#include "platform/report/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmTBPreviewFR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBPreviewFR(QWidget *owner = nullptr);
    ~TfrmTBPreviewFR() override;
    // Builds the list and shows the window modally.
    void execute();
    // Builds the list anew from the store's filters; the number of modules listed.
    int BuildList();
    // The value of a report variable; false for names the report answers itself.
    bool variableValue(const QString &name, QVariant &value) const;
    bool Drucken();
    // Writes the PDF (asking for the file) and opens it; false when cancelled or failed.
    bool Pdf();
    void DeleteCurrentPage();
    report::Report &Report() { return *m_report; }

    report::PreviewWidget *frxPreview1;
    QComboBox *cbSammlung;
    QComboBox *cbBereich;
    QComboBox *cbTBWertung;
    QPushButton *btClose;
    QPushButton *btPrint;
    QPushButton *btPDF;
    QPushButton *btZoom100;
    QPushButton *btZoomBreite;
    QPushButton *btZoomSeite;
    QStatusBar *wpStatus;
    QLabel *lbPanel0;
    QLabel *lbPanel1;
    QAction *pmnuDeletePage;

private:
    void updateStatus();
    void fillFilters();
    std::unique_ptr<report::Report> m_report;
    std::unique_ptr<report::MemoryDataSource> m_rows;
    int m_count = 0;
};
