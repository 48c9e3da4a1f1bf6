CKEDITOR.plugins.setLang( 'kyladdfield', 'fr', {
	addField: 'Ajouter un champ',
	addFormula: 'Ajouter une formule',
	addIfElse: 'Ajouter une zone conditionnelle',
	addIterate: 'Ajouter une zone d\'itération',
	editStyles: 'Editer les styles'
} );
