// The program's toolbar commands. The page cannot call the program: each command sets the
// document title to its prefix and its own counter, which the program reads as a request; the
// counter makes two clicks two different titles.
CKEDITOR.plugins.add( 'kyladdfield', {
	lang: 'fr',
	icons: 'kyladdfield,kyladdformula,kyladdifelse,kyladditerate,kyleditstyles',
	init: function( editor ) {
		var commands = [
			[ 'kyladdfield', 'KylAddField', 'addField', 'CKEditor add tag : ' ],
			[ 'kyladdformula', 'KylAddFormula', 'addFormula', 'CKEditor add formula : ' ],
			[ 'kyladdifelse', 'KylAddIfElse', 'addIfElse', 'CKEditor add IfElse : ' ],
			[ 'kyladditerate', 'KylAddIterate', 'addIterate', 'CKEditor add Iterate : ' ],
			[ 'kyleditstyles', 'KylEditStyles', 'editStyles', 'CKEditor edit style : ' ]
		];
		for ( var i = 0; i < commands.length; ++i ) {
			( function( name, button, label, prefix ) {
				var counter = 0;
				editor.addCommand( name, {
					canUndo: false,
					modes: { wysiwyg: 1, source: 1 },
					exec: function() {
						document.title = prefix + counter;
						counter += 1;
					}
				} );
				editor.ui.addButton( button, {
					label: editor.lang.kyladdfield[ label ],
					command: name,
					icon: name
				} );
			} )( commands[ i ][ 0 ], commands[ i ][ 1 ], commands[ i ][ 2 ], commands[ i ][ 3 ] );
		}
	}
} );
