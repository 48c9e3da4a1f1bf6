#pragma once

// The form the program's Windows build writes: another face, family codes and CR LF ends.
inline constexpr char kWindowsForm[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<richtext version=\"1.0.0.0\" xmlns=\"http://www.wxwidgets.org\">\r\n"
    "  <paragraphlayout textcolor=\"#000000\" fontpointsize=\"12\" fontfamily=\"72\" fontstyle=\"90\" "
    "fontweight=\"400\" fontunderlined=\"0\" fontface=\"Times New Roman\" alignment=\"1\" "
    "parspacingafter=\"10\" parspacingbefore=\"0\" linespacing=\"10\" margin-left=\"5,4098\" "
    "margin-right=\"5,4098\" margin-top=\"5,4098\" margin-bottom=\"5,4098\">\r\n"
    "    <paragraph>\r\n"
    "      <text>\"Compte rendu \"</text>\r\n"
    "      <text fontweight=\"700\" textcolor=\"#FF0000\">urgent</text>\r\n"
    "    </paragraph>\r\n"
    "    <paragraph leftindent=\"150\" alignment=\"2\">\r\n"
    "      <text fontstyle=\"93\">\xc3\xa9t\xc3\xa9 &amp; hiver</text>\r\n"
    "    </paragraph>\r\n"
    "  </paragraphlayout>\r\n"
    "</richtext>\r\n";
