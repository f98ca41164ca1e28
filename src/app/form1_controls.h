#pragma once
// The controls of the main window, named as the window's handlers name them; each carries its
// name as object name too.

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace brindlemark::filelist {
class FileListModel;
class FileListView;
} // namespace brindlemark::filelist

namespace brindlemark::app {

struct Form1Controls {
    filelist::FileListView* ListView1 = nullptr;
    QPushButton* PushButton1 = nullptr; // "Add Excel Files"
    QPushButton* PushButton5 = nullptr; // "Add All Excel Files In Folder"
    QPushButton* PushButton7 = nullptr; // "Clear List"
    QPushButton* PushButton4 = nullptr; // "Load Sample/Example Files"
    QComboBox* Combo1 = nullptr;        // the conversion chooser, inside Frame1
    QRadioButton* Option5 = nullptr;    // "Block of specific cells", inside Frame2
    QRadioButton* Option3 = nullptr;    // "Entire workbook"
    QRadioButton* Option4 = nullptr;    // "Active sheet"
    QPushButton* PushButton2 = nullptr; // "Start Converting"
    QPushButton* PushButton3 = nullptr; // "Help"
    QGroupBox* Frame1 = nullptr;        // "Conversion Options"
    QGroupBox* Frame2 = nullptr;        // "Apply Changes To"
};

// Client area of the main window, in twips.
inline constexpr int kForm1Width = 8040;
inline constexpr int kForm1Height = 5505;

// Creates every control on form at its place, in tab order, with its caption and font.
Form1Controls buildForm1Controls(QWidget& form, filelist::FileListModel& fileList);

} // namespace brindlemark::app
