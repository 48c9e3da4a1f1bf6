// The editor configuration of the program's HTML editor.
CKEDITOR.editorConfig = function( config ) {
	// A line break, never a new paragraph.
	config.enterMode = CKEDITOR.ENTER_BR;
	config.shiftEnterMode = CKEDITOR.ENTER_BR;
	config.language = 'fr';
	config.entities = false;
	config.startupShowBorders = false;
	config.extraPlugins = 'kyladdfield';
	config.font_names =
		'Arial/Arial, Helvetica, sans-serif;' +
		'Comic Sans MS/Comic Sans MS, cursive;' +
		'Courier New/Courier New, Courier, monospace;' +
		'Georgia/Georgia, serif;' +
		'Lucida Sans Unicode/Lucida Sans Unicode, Lucida Grande, sans-serif;' +
		'Tahoma/Tahoma, Geneva, sans-serif;' +
		'Times New Roman/Times New Roman, Times, serif;' +
		'Trebuchet MS/Trebuchet MS, Helvetica, sans-serif;' +
		'Verdana/Verdana, Geneva, sans-serif;' +
		'Code 2 of 5 interleaved';
};
