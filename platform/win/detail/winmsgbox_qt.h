// The Qt message box service; null while no QApplication exists.
#pragma once

class MessageBoxService;

MessageBoxService* qtMessageBoxService();
