#pragma once

class MainListController;
class MainWindow;

// The main list's context menu prints labels: the chosen copies or every copy
// the book list shows (a search or a counter included), the chosen members' cards.
void wireLabelPrinting(MainWindow& main, MainListController* lists);
