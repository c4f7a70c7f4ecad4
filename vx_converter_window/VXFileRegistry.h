#pragma once

// The start-up hook that makes the converter the opener of recordings where the application must
// register that itself. On this system the installed desktop entry and MIME type do it, so the
// hook has nothing to do.
class VXFileRegistry {
public:
    static void checkRegistry();
};
