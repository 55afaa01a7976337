// The preview widget and the designer, driven offscreen.

#include "ReportFixtures.h"
#include "platform/report/DataSource.h"
#include "platform/report/Designer.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Properties.h"
#include "platform/report/Report.h"
#include "support/TestApp.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTreeWidget>

using namespace report;

namespace {

// Drives the preview widget and the template designer with simulated clicks, keys and wheel turns,
// then checks the data behind them. The preview works directly on a report's prepared pages, so an
// edit made in it shows up in the report and in an export without preparing again. The designer
// cases register a dialog answer first, let Designer::editFile() open the window, edit inside that
// answer and afterwards load the saved file afresh. Clicks are aimed by turning millimetres into
// pixels: at zoom 1.5 and 96 dots per inch, 10 mm are 56.7 pixels, added to the page's origin in
// the view.
QPoint centreOf(const PreviewWidget &view, int page, const PreparedObject &o)
{
    const double scale = view.zoom() * view.logicalDpiX() / 25.4;
    return view.pageOrigin(page) + (o.rect.center() * scale).toPoint();
}

// Compares the whole text and returns the first match, or -1 if no object on the page has it.
int indexOfText(const PreparedPage &page, const QString &text)
{
    for (int i = 0; i < page.objects.size(); ++i)
        if (page.objects.at(i).text == text)
            return i;
    return -1;
}

// Writes a picture for looking at by eye, if the variable names a folder. A failed save is
// ignored, so it cannot fail the case.
void keep(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("KV_REPORT_KEEP");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + name);
}

} // namespace

// Qt Test runs just the private slots as cases. The static helpers stand in plain private sections
// so that they are not run on their own, without a dialog.
class TestReportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void previewZoomsScrollsAndDeletesPages()
    {
        kvtest::ClassList list(40, {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("5c")});
        Report &r = list.report;
        QVERIFY(r.prepare());
        const int pages = r.prepared().pageCount();
        QVERIFY(pages >= 3);

        PreviewWidget view;
        view.resize(800, 600);
        // The view is given the address of the report's own pages. Deleting a page in the view
        // therefore also shortens the report, as checked further down.
        view.setReport(&r.prepared());
        view.show();
        QCOMPARE(view.pageCount(), pages);

        // An explicit zoom must also switch the mode to Percent, or the view would go on fitting
        // the page to its size.
        view.setZoom(1.0);
        QCOMPARE(view.zoomMode(), PreviewWidget::Percent);
        QCOMPARE(view.zoom(), 1.0);
        view.setZoomMode(PreviewWidget::WholePage);
        const double whole = view.zoom();
        view.setZoomMode(PreviewWidget::PageWidth);
        const double width = view.zoom();
        // The window is wider than high and the page is upright, so fitting the whole page needs a
        // smaller zoom than fitting its width.
        QVERIFY(whole < width);
        // Page width: the page fills the view's width less the margins around it.
        const double pageWidthPx = 210 * width * view.logicalDpiX() / 25.4;
        // 24 pixels are the margins left and right together. At 96 dots per inch a page 210 mm
        // wide takes 793.7 pixels at zoom 1, so a viewport of 780 pixels would need a zoom of
        // about 0.95. Two pixels of slack cover rounding.
        QVERIFY(qAbs(pageWidthPx - (view.viewport()->width() - 24)) < 2);

        // Set up after the zoom changes, so that it records signals from the scrolling and page
        // change below and not from those.
        QSignalSpy current(&view, &PreviewWidget::currentPageChanged);
        const int before = view.verticalScrollBar()->value();
        // One wheel notch is 120 units, and a negative value scrolls down, so this is ten notches
        // towards the end. sendEvent() delivers at once, so the scroll bar can be read on the next
        // line.
        QWheelEvent wheel(QPointF(200, 200), view.viewport()->mapToGlobal(QPointF(200, 200)), QPoint(),
                          QPoint(0, -120 * 10), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(view.verticalScrollBar()->value() > before);
        view.setCurrentPage(pages - 1);
        QCOMPARE(view.currentPage(), pages - 1);
        QVERIFY(!current.isEmpty());

        QSignalSpy changed(&view, &PreviewWidget::pagesChanged);
        // Goes to the second page, so that a page from the middle is deleted; the deletion must be
        // announced exactly once.
        view.setCurrentPage(1);
        QVERIFY(view.deleteCurrentPage());
        QCOMPARE(view.pageCount(), pages - 1);
        QCOMPARE(r.prepared().pageCount(), pages - 1);
        QCOMPARE(changed.size(), 1);

        view.setZoomMode(PreviewWidget::WholePage);
        keep(view.grab().toImage(), QStringLiteral("preview.png"));

        // Pages prepared anew behind the widget's back are never read past their end.
        r.prepared().pages.resize(1);
        view.grab();
        int page = -1, object = -1;
        // Near the bottom of the view there may be no page any more. Either nothing is hit or the
        // one page left is; page and object keep their -1 if hit() does not set them.
        QVERIFY(
            !view.hit(QPoint(view.viewport()->width() / 2, view.viewport()->height() - 5), &page, &object) ||
            page == 0);
    }

    void clicksEditTextsAndTickBoxesThatPrintingHonours()
    {
        Report r;
        // One row holds a text and two boxes, in this order. The case relies on it later, when it
        // reaches the boxes as the two objects after the name.
        QVERIFY(
            r.loadTemplateData("<report version=\"1\"><page name=\"S\">"
                               "<band kind=\"masterData\" name=\"M\" height=\"8\" dataSource=\"Schueler\">"
                               "<text name=\"MemoName\" width=\"80\" height=\"8\">[Schueler.Name]</text>"
                               "<checkbox name=\"K1\" x=\"90\" width=\"6\" height=\"6\" tag=\"5\"/>"
                               "<checkbox name=\"K2\" x=\"100\" width=\"6\" height=\"6\" tag=\"5\"/>"
                               "</band></page></report>",
                               QStringLiteral("Klick")));
        // The pointer returned here owns the rows and the report gets just the raw address, so
        // source has to live on while the report prepares.
        auto source = kvtest::pupils({QStringLiteral("5a")}, 2);
        r.addDataSource(source.get());
        QVERIFY(r.prepare());
        PreviewWidget view;
        view.resize(900, 700);
        view.setReport(&r.prepared());
        view.setZoom(1.5);
        view.show();
        // Waits until the window is shown, so that sizes and page origins are settled before click
        // positions are worked out from them.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The program's reaction: Ctrl-click edits a text, any click toggles a box.
        QList<QPair<int, Qt::KeyboardModifiers>> clicks;
        // The widget only reports the click; what it does is decided here. The changes go through
        // the view's own methods, so that it can repaint, and not straight into the report.
        connect(&view, &PreviewWidget::objectClicked, &view,
                [&](int page, int object, Qt::KeyboardModifiers mods) {
                    clicks << qMakePair(object, mods);
                    const PreparedObject &o = r.prepared().pages.at(page).objects.at(object);
                    if (o.kind == ObjectKind::CheckBox)
                        view.toggleCheckBox(page, object);
                    else if (mods == Qt::ControlModifier)
                        view.setObjectText(page, object, o.text + QStringLiteral(" (geändert)"));
                });
        // A reference, not a copy: the checks after each click read the current state of the page.
        const PreparedPage &page = r.prepared().pages.first();
        const int name = indexOfText(page, QStringLiteral("Name5a_1"));
        QVERIFY(name >= 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          centreOf(view, 0, page.objects.at(name)));
        QCOMPARE(page.objects.at(name).text, QStringLiteral("Name5a_1")); // a plain click does not edit
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          centreOf(view, 0, page.objects.at(name)));
        // The plain click was reported too, although it changed nothing, so two clicks are on the
        // list.
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.last(), qMakePair(name, Qt::KeyboardModifiers(Qt::ControlModifier)));
        QCOMPARE(page.objects.at(name).text, QStringLiteral("Name5a_1 (geändert)"));

        // Both boxes carry tag 5 and so form one choice. The first click ticks K1, the second
        // ticks K2 and takes the tick from K1 again.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          centreOf(view, 0, page.objects.at(name + 1)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          centreOf(view, 0, page.objects.at(name + 2)));
        QVERIFY(!page.objects.at(name + 1).checked);
        QVERIFY(page.objects.at(name + 2).checked);
        keep(view.grab().toImage(), QStringLiteral("preview-click.png"));

        kvtest::CaseFolder folder;
        const QString pdf = folder.file(QStringLiteral("geaendert.pdf"));
        // The export takes the same prepared pages, so the edited text must appear in the PDF.
        QVERIFY(exportPdf(r.prepared(), pdf, {}));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList texts = kvtest::pdfPageTexts(f.readAll());
        QVERIFY(texts.first().contains(QStringLiteral("Name5a_1 (geändert)")));
    }

    void propertiesGoThroughTheReaderChecks()
    {
        Template t;
        QVERIFY(t.load(sampleTemplateResource()));
        // A copy, as are the band and the page further down. The checks look at the copies, and
        // the template keeps its original values for comparison.
        Object o = *t.object(QStringLiteral("MemoName"));
        const QList<Property> props = properties(t, o);
        // The marker for a missing property differs from an empty value. This matters for bold,
        // which exists but reads as empty while it is not set.
        auto valueOf = [&](const QList<Property> &list, const QString &name) {
            for (const Property &p : list)
                if (p.name == name)
                    return p.value;
            return QStringLiteral("<fehlt>");
        };
        QCOMPARE(valueOf(props, QStringLiteral("text")),
                 QStringLiteral("[Schueler.Name], [Schueler.Vorname]"));
        QCOMPARE(valueOf(props, QStringLiteral("width")), QStringLiteral("90"));
        QCOMPARE(valueOf(props, QStringLiteral("bold")), QString());
        QString error;
        QVERIFY(applyProperty(t, o, QStringLiteral("bold"), QStringLiteral("true"), &error));
        QVERIFY(o.bold);
        // Angle bracket and ampersand are markup characters in XML, so they must pass through the
        // reader's checks as plain text and come back unchanged.
        QVERIFY(applyProperty(t, o, QStringLiteral("text"), QStringLiteral("[Neu] & <mehr>"), &error));
        QCOMPARE(o.text, QStringLiteral("[Neu] & <mehr>"));
        // A word is no font size. The change is refused with a message naming the value, and the
        // size stays at 9.
        QVERIFY(!applyProperty(t, o, QStringLiteral("size"), QStringLiteral("groß"), &error));
        QVERIFY2(error.contains(QStringLiteral("ungültiger Wert „groß“")), qPrintable(error));
        QCOMPARE(o.fontSize, 9.0);
        // A colour rule is named by reference, so a name that the template does not define is
        // refused.
        QVERIFY(!applyProperty(t, o, QStringLiteral("colorRule"), QStringLiteral("Fehlt"), &error));

        Band b = *t.band(QStringLiteral("Klassenfuss"));
        QCOMPARE(valueOf(properties(t, b), QStringLiteral("parent")), QStringLiteral("Klassenkopf"));
        // Changing one value of a band must leave its objects alone; the page below must likewise
        // keep its bands when its columns change.
        QVERIFY(applyProperty(t, b, QStringLiteral("height"), QStringLiteral("12.5"), &error));
        QCOMPARE(b.height, 12.5);
        QCOMPARE(b.objects.size(), 2); // objects stay
        QVERIFY(!applyProperty(t, b, QStringLiteral("kind"), QStringLiteral("summary"), &error));

        Page p = t.pages.first();
        QVERIFY(applyProperty(t, p, QStringLiteral("columns"), QStringLiteral("2"), &error));
        QCOMPARE(p.columns, 2);
        QCOMPARE(p.bands.size(), t.pages.first().bands.size());
        // Two columns were accepted just before; three are refused.
        QVERIFY(!applyProperty(t, p, QStringLiteral("columns"), QStringLiteral("3"), &error));
    }

private:
    // The steps build on each other: tree selection, new object, text, keyboard, mouse, deletion,
    // saving. A failed check returns from this helper only, so the calling case has to test for
    // failure itself.
    static void editSample(Designer *d)
    {
        QVERIFY(d);
        d->resize(1400, 900);
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("tvStruktur"));
        auto *props = d->findChild<QTableWidget *>(QStringLiteral("tblEigenschaften"));
        QVERIFY2(tree && props, "designer widgets");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 6); // the bands
        QVERIFY(d->preview().pageCount() >= 1);
        QVERIFY2(d->previewError().isEmpty(), qPrintable(d->previewError()));

        // Select the data band in the tree and add a text object to it.
        QTreeWidgetItem *band = tree->topLevelItem(0)->child(2);
        QCOMPARE(band->text(0), QStringLiteral("Schueler"));
        tree->setCurrentItem(band);
        d->findChild<QComboBox *>(QStringLiteral("cbObjektart"))->setCurrentIndex(0);
        d->findChild<QAction *>(QStringLiteral("acObjektNeu"))->trigger();
        // The band had four objects, so the new one is the fifth and has index 4.
        QCOMPARE(d->currentTemplate().band(QStringLiteral("Schueler"))->objects.size(), 5);

        // Edit its text in the property table.
        for (int row = 0; row < props->rowCount(); ++row)
            if (props->item(row, 0)->text() == QLatin1String("text"))
                props->item(row, 1)->setText(QStringLiteral("[Schueler.ID]"));
        // Lets queued updates run before the template is read.
        QCoreApplication::processEvents();
        const Object *added = d->currentTemplate().object(QStringLiteral("Text1"));
        QVERIFY(added);
        QCOMPARE(added->text, QStringLiteral("[Schueler.ID]"));

        // Move it right and make it wider with the keyboard.
        tree->setFocus();
        // The new object starts at 0, 0 with 40 by 5 mm. Ctrl moves it by 1 mm and Ctrl with Shift
        // widens it by 1 mm, which gives x = 1 and width 41.
        QTest::keyClick(tree, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(tree, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        // Looked up again instead of reusing the pointer from before the edit, which may no longer
        // point to the current object.
        added = d->currentTemplate().object(QStringLiteral("Text1"));
        QCOMPARE(added->geometry, QRectF(1, 0, 41, 5));

        // Drag it 10 mm to the right in the live preview.
        auto *view = d->findChild<PreviewWidget *>(QStringLiteral("pvVorschau"));
        // At zoom 1 a millimetre is the screen's dots per inch divided by 25.4, which is what the
        // drag distance below assumes.
        view->setZoom(1.0);
        // The object is repeated for each row of data, so the first one on the page is taken.
        const PreparedObject *shown = nullptr;
        for (const PreparedObject &o : d->preview().pages.first().objects)
            if (o.name == QLatin1String("Text1") && !shown)
                shown = &o;
        QVERIFY(shown);
        const QPoint from = centreOf(*view, 0, *shown);
        // At 96 dots per inch this is 38 pixels, or 10.05 mm. The check expects x = 11 exactly, so
        // the drag has to round to a step.
        const int tenMm = qRound(10 * view->logicalDpiX() / 25.4);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // A stop halfway makes this a movement in stages, as a real drag is, and the distance must
        // not be added twice.
        QTest::mouseMove(view->viewport(), from + QPoint(tenMm / 2, 0));
        QTest::mouseMove(view->viewport(), from + QPoint(tenMm, 0));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(tenMm, 0));
        QCOMPARE(d->currentTemplate().object(QStringLiteral("Text1"))->geometry, QRectF(11, 0, 41, 5));
        // Takes the drag back, so that the saved file has x = 1 again, as the calling case
        // expects.
        d->nudge(-10, 0, false);

        // Delete the remark column; add a summary band.
        d->select(0, 2, 3);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("MemoBem"));
        d->findChild<QAction *>(QStringLiteral("acLoeschen"))->trigger();
        QVERIFY(!d->currentTemplate().object(QStringLiteral("MemoBem")));
        QVERIFY(d->isModified());
        // The star at the end of the title marks unsaved changes.
        QVERIFY(d->windowTitle().endsWith(QStringLiteral("Klassenliste.fr3 *")));

        keep(d->grab().toImage(), QStringLiteral("designer.png"));
        d->findChild<QAction *>(QStringLiteral("acSpeichern"))->trigger();
        QVERIFY(!d->isModified());
    }

private Q_SLOTS:
    void designerOpensEditsAndSaves()
    {
        kvtest::CaseFolder folder;
        QFile sample(sampleTemplateResource());
        QVERIFY(sample.open(QIODevice::ReadOnly));
        // Works on a copy in the case's folder, because the template built into the program cannot
        // be written to.
        const QString file = folder.write(QStringLiteral("Formulare/Klassenliste.fr3"), sample.readAll());

        // Has to be registered before editFile(), which does not return until the dialog is
        // closed. If the dialog is not a designer, the cast gives null and the first check in
        // editSample() fails.
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            editSample(qobject_cast<Designer *>(dialog));
            return int(QDialog::Accepted);
        });
        QVERIFY(Designer::editFile(nullptr, file, folder.path()));
        // Stops after a failure inside the dialog, since the objects looked up below might then be
        // null.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(kvtest::presenter().shown(kvtest::Shown::Dialog).first().objectName,
                 QStringLiteral("frmListenvorlageDesigner"));

        Template saved;
        // Loaded from disk into a fresh template, so these checks see what was written and not
        // what the designer held in memory.
        QVERIFY2(saved.load(file), qPrintable(saved.errorString()));
        QCOMPARE(saved.object(QStringLiteral("Text1"))->text, QStringLiteral("[Schueler.ID]"));
        QCOMPARE(saved.object(QStringLiteral("Text1"))->geometry, QRectF(1, 0, 41, 5));
        QVERIFY(!saved.object(QStringLiteral("MemoBem")));
    }

private:
    // Starts from a file that does not exist yet, for which the designer has to offer one blank A4
    // page.
    static void buildNew(Designer *d)
    {
        QVERIFY(d);
        QCOMPARE(d->currentTemplate().pages.size(), 1);
        QCOMPARE(d->currentTemplate().pages.first().size(), QSizeF(210, 297));
        // -1 stands for no band and no object, so the page itself is selected and the bands are
        // added to it.
        d->select(0, -1, -1);
        QVERIFY(d->addBand(BandKind::PageFooter));
        QVERIFY(d->addBand(BandKind::PageHeader));
        // The header was added second but must come first: bands are put in page order, not in the
        // order of adding.
        QCOMPARE(d->currentTemplate().pages.first().bands.first().kind, BandKind::PageHeader);
        QVERIFY(d->addObject(ObjectKind::Text));
        QVERIFY(d->setSelectedProperty(QStringLiteral("text"), QStringLiteral("Seite [PAGE#]")));
        // The preview must follow the edit at once, with the page number filled in, while the
        // template keeps the placeholder.
        QCOMPARE(kvtest::preparedTexts(d->preview()).first(), QStringLiteral("Seite 1"));
        // An angle of 45 is refused and the reason appears as the preview's error. The text set
        // before stays valid and is saved below.
        QVERIFY(!d->setSelectedProperty(QStringLiteral("rotation"), QStringLiteral("45")));
        QVERIFY(!d->previewError().isEmpty());
        // Closing with changes asks; "Abbrechen" keeps the window, "Speichern" saves.
        kvtest::presenter().answerButton(3);
        d->reject();
        QVERIFY(d->isVisible());
        kvtest::presenter().answerButton(1);
        d->reject();
    }

private Q_SLOTS:
    void designerStartsNewTemplatesAndAsksBeforeLosingChanges()
    {
        kvtest::CaseFolder folder;
        const QString file = folder.file(QStringLiteral("Neu.fr3"));
        kvtest::presenter().answerDialog([](QDialog *dialog) {
            buildNew(qobject_cast<Designer *>(dialog));
            // reject() has already closed the dialog, so its own result is passed on. editFile()
            // must still report success, because the changes were saved on the way out.
            return dialog->result();
        });
        QVERIFY(Designer::editFile(nullptr, file, folder.path()));
        Template saved;
        QVERIFY(saved.load(file));
        QCOMPARE(saved.pages.first().bands.size(), 2);
        QCOMPARE(saved.object(QStringLiteral("Text1"))->text, QStringLiteral("Seite [PAGE#]"));
    }
};

KV_TEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
