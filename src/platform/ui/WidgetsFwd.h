#pragma once
// Forward declarations of the Qt widget, painting, text and printing classes that
// window headers name only by pointer or reference, so that a header does not pull
// in their definitions. Only classes: every one here is a class on every platform.

#include <QtGlobal>

QT_BEGIN_NAMESPACE

// Widgets and layouts
class QAbstractButton;
class QBoxLayout;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QDoubleSpinBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QLayout;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QStyledItemDelegate;
class QTabBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTextBrowser;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

// Actions, events, item models, painting and rich text
class QAction;
class QCloseEvent;
class QIcon;
class QKeyEvent;
class QMouseEvent;
class QPagedPaintDevice;
class QPainter;
class QStandardItem;
class QStandardItemModel;
class QTextCursor;
class QTextDocument;
class QTextFormat;
class QTextTable;

// Printing
class QPrinter;

QT_END_NAMESPACE
