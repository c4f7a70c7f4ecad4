#pragma once
// How the window runs a batch, beside the limits of each conversion: whether a failed recording
// stops it, where the outputs go, and whether recordings with up-to-date outputs are left out.

#include <QString>

struct VXBatchChoices {
    bool keepGoing = false;     // go on with the next recording after one fails
    QString outputFolder;       // empty: beside each recording
    bool skipExisting = false;  // leave out a recording whose outputs all exist and are newer than it
};
