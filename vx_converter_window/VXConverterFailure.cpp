#include "vx_converter_window/VXConverterFailure.h"

#include "support/core/error.h"

#include <QFileInfo>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using Flags = VXConverterWindow::FileConversionErrorFlags;

// Whether this process may create files in the input's folder (access(2) with W_OK). The mode
// bits alone would say no for the usual 0755 folder of the user's own and blame permissions for
// every failure, a full drive or a missing file included.
bool folderWritable(const QString& input) { return QFileInfo(QFileInfo(input).absolutePath()).isWritable(); }

// "<code>: <text>..." begins with the text the code's failure carries when it comes from `text`.
bool failureSays(const std::string& failure, vxfr::error code, std::string_view text) {
    const std::string head = std::to_string(static_cast<int>(code)) + ": ";
    return failure.starts_with(head) && std::string_view(failure).substr(head.size()).starts_with(text);
}

// The input item for a failure of the recording itself, none for one of the output's side. Codes
// 1 and 3 serve both sides; their text tells the input's open or read apart.
std::optional<VXConverterWindow::FileConversionErrorFlag> inputCause(const vxfr::batch_result& result) {
    switch (result.code) {
    case vxfr::error::platform:
        if (failureSays(result.failure, result.code, vxfr::input_open_failure_text))
            return VXConverterWindow::FileConversionErrorInputUnreadable;
        return std::nullopt;
    case vxfr::error::io_failure:
        if (failureSays(result.failure, result.code, vxfr::error_text(vxfr::error::io_failure)))
            return VXConverterWindow::FileConversionErrorInputUnreadable;
        return std::nullopt;
    case vxfr::error::end_of_file:
    case vxfr::error::unsupported_version:
    case vxfr::error::unrecognised_format:
    case vxfr::error::bad_record_spec:
    case vxfr::error::bad_record_size:
    case vxfr::error::bad_processing_spec:
    case vxfr::error::bad_output_spec:
    case vxfr::error::unexpected_channel: return VXConverterWindow::FileConversionErrorInputCorrupted;
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<Flags> failureCauses(const vxfr::batch_result& result, const QList<QString>& inputs) {
    if (result.code == vxfr::error::none) {
        const bool allPresent = std::all_of(
            result.outputs.cbegin(), result.outputs.cend(),
            [](const vx::string& output) { return QFileInfo::exists(QString::fromStdString(output.str())); });
        if (allPresent) return std::nullopt;
        return VXConverterWindow::FileConversionErrorInvalidOutputFolder |
               VXConverterWindow::FileConversionErrorDriveFull;
    }
    if (result.code == vxfr::error::cancelled) return std::nullopt;
    if (const std::optional<VXConverterWindow::FileConversionErrorFlag> input = inputCause(result))
        return Flags(*input);
    const bool allWritable = std::all_of(inputs.cbegin(), inputs.cend(), folderWritable);
    if (!allWritable) return Flags(VXConverterWindow::FileConversionErrorNoPermission);
    return VXConverterWindow::FileConversionErrorNoPermission |
           VXConverterWindow::FileConversionErrorInvalidOutputFolder | VXConverterWindow::FileConversionErrorDriveFull;
}

QString failureDetails(const vxfr::batch_result& result) {
    if (result.failure.empty()) return QString();
    const QString text = QString::fromStdString(result.failure);
    if (result.failed_input.empty()) return text;
    return QFileInfo(QString::fromStdString(result.failed_input.str())).fileName() + QStringLiteral(": ") + text;
}
