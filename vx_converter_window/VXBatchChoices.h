#pragma once
// How the window runs a batch, beside the limits of each conversion: whether a failed recording
// stops it, and where the outputs go.

#include <QString>

struct VXBatchChoices {
    bool keepGoing = false;  // go on with the next recording after one fails
    QString outputFolder;    // empty: beside each recording
};
