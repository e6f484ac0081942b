// The article viewer's places on the 80x25 article frame (the image
// issue/screens/reader.kimg): the labels it answers clicks on, the fields
// and the figure it writes, the view and the track.
#pragma once

// A label on one row, from column `first` to column `last`.
struct FrameLabel {
  int row, first, last;
  constexpr bool Holds(int col, int r) const { return r == row && col >= first && col <= last; }
};

inline constexpr FrameLabel kEscLabel{23, 38, 40};   // "ESC": closes the article viewer
inline constexpr FrameLabel kUpLabel{23, 52, 53};    // "UP": a line up
inline constexpr FrameLabel kDownLabel{23, 55, 58};  // "DOWN": a line down

// The bar in the right-hand column: the indicator on rows 1 and 2, and the
// line-down cell under it.
inline constexpr int kTrackColumn = 80;
inline constexpr int kTrackDownRow = 3;

// The author and the title, from this column on their rows.
inline constexpr int kFieldColumn = 32;
inline constexpr int kAuthorRow = 2;
inline constexpr int kTitleRow = 3;
// The percentage read, three columns wide, before the frame's "%".
inline constexpr int kPercentColumn = 70;
inline constexpr int kPercentRow = 3;
// The view: 17 rows of text from this row on.
inline constexpr int kFirstViewRow = 5;
inline constexpr int kViewRows = 17;
