#include "vx_converter_window/VXConverterFailure.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using Flags = VXConverterWindow::FileConversionErrorFlags;

// Whether this process may create files in the input's folder (access(2) with W_OK). The mode
// bits alone would say no for the usual 0755 folder of the user's own and blame permissions for
// every failure, a full drive or a missing file included.
bool folderWritable(const QString& input) { return QFileInfo(QFileInfo(input).absolutePath()).isWritable(); }

}  // namespace

std::optional<Flags> failureCauses(const vx::convert::batch_result& result, const QList<QString>& inputs) {
    if (result.code == vxfr::error::none) {
        const bool allPresent = std::all_of(
            result.outputs.cbegin(), result.outputs.cend(),
            [](const vx::string& output) { return QFileInfo::exists(QString::fromStdString(output.str())); });
        if (allPresent) return std::nullopt;
        return VXConverterWindow::FileConversionErrorInvalidOutputFolder |
               VXConverterWindow::FileConversionErrorDriveFull;
    }
    if (result.code == vxfr::error::cancelled) return std::nullopt;
    if (result.code == vxfr::error::bad_record_spec) return Flags(VXConverterWindow::FileConversionErrorInputCorrupted);
    const bool allWritable = std::all_of(inputs.cbegin(), inputs.cend(), folderWritable);
    if (!allWritable) return Flags(VXConverterWindow::FileConversionErrorNoPermission);
    return VXConverterWindow::FileConversionErrorNoPermission |
           VXConverterWindow::FileConversionErrorInvalidOutputFolder | VXConverterWindow::FileConversionErrorDriveFull;
}

QString failureDetails(const vx::convert::batch_result& result) {
    if (result.failure.empty()) return QString();
    const QString text = QString::fromStdString(result.failure);
    if (result.failed_input.empty()) return text;
    return QFileInfo(QString::fromStdString(result.failed_input.str())).fileName() + QStringLiteral(": ") + text;
}
