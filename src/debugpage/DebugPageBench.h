#pragma once

class CVexloDlg;

// The debugging page's part of the remembered bench (BenchSettings): the
// port, baud rate, supply and the views' layout of the last session.

// Puts them back; what was never kept keeps the page's defaults.
void RestoreBench(CVexloDlg &page);
// Keeps them for the next start.
void RememberBench(CVexloDlg &page);

// The demo plays on a pseudo-terminal of its own with its own supply: that is
// the demo's, not the bench's, so the bench kept before stays for the next start.
void MarkDemoBench(CVexloDlg &page);
