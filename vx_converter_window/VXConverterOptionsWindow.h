#pragma once

#include "engine/batch/batch_service.h"
#include "vx_converter_window/VXBatchChoices.h"
#include "vx_converter_window/VXOutputChoices.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QValidator;
class QVBoxLayout;
class TNValueField;

// The Preferences dialog: the maximum output file size, rows per file and files per recording,
// each either "Unlimited" or a number; whether .mat files are MAT 7.3; what a failed recording
// does to its batch; where the outputs go; the time range of the rows, how CSV text is spelled and
// how HDF5 and Parquet files are compressed. "Accept" emits the edited choices, then the options;
// the receiver stores them and closes the dialog, which deletes itself when closed.
class VXConverterOptionsWindow : public QDialog {
    Q_OBJECT

public:
    using Options = vx::convert::options_t;

    VXConverterOptionsWindow(vx::convert::options_t options, QWidget* parent = nullptr);
    ~VXConverterOptionsWindow() override;

    void setBatchChoices(const VXBatchChoices& choices);
    void setOutputChoices(const VXOutputChoices& choices);

signals:
    void batchChoicesSubmitted(const VXBatchChoices& choices);
    void outputChoicesSubmitted(const VXOutputChoices& choices);
    void optionsSubmitted(vx::convert::options_t options);

private slots:
    void handleReset();
    void handleAccept();

private:
    struct LimitButtons {
        bool* limited;
        QRadioButton* unlimited;
        QRadioButton* limit;
    };

    TNValueField* addRow(const QString& title, bool& limited, QValidator* validator,
                         std::function<QString(const QString&)> fixup, const QString& unit, const QString& tip);
    void addBatchRows();
    void addOutputRows();
    void chooseOutputFolder();
    void refreshFields();
    void synchroniseRadioButtons();

    const double bytesPerMegabyte = 1048576.0;
    // Shown in a field whose limit is unlimited, and used when a limited field yields no number;
    // in the order of the fields of the options.
    const std::array<std::uint64_t, 3> displayDefaults{524288000, 100000, 100};
    bool sizeLimited = true;
    bool rowsLimited = true;
    bool filesLimited = true;
    Options options;

    QVBoxLayout* verticalLayout;
    TNValueField* sizeField;
    TNValueField* rowsField;
    TNValueField* filesField;
    QCheckBox* mat73Box;
    std::vector<LimitButtons> limitButtons;
    QRadioButton* stopAtFailure;
    QRadioButton* goOnAfterFailure;
    QRadioButton* besideRecordings;
    QRadioButton* intoFolder;
    QLineEdit* folderField;
    QCheckBox* skipExistingBox;
    QLineEdit* timeRangeField;
    QCheckBox* isoTimeBox;
    QComboBox* headerChoice;
    QComboBox* delimiterChoice;
    QCheckBox* decimalCommaBox;
    QComboBox* lineEndChoice;
    QSpinBox* hdf5CompressionChoice;
    QComboBox* parquetCodecChoice;
};
