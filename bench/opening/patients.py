#!/usr/bin/env python3
# Writes the opening benchmark's rows: 100,000 patients, the same bytes at every run
# (seeded generator), as UTF-8 CSV with ';' between values and the header
# "Nom;Prenom;Naissance;Notes". Names come from lists of surnames and first names with a
# number, so names repeat while rows differ; dates are jj/mm/aaaa from 1920 to 2020; notes
# are exactly 100 characters of plain text.
#
#   python3 bench/opening/patients.py [OUT.csv] [COUNT]
#   (defaults: /work/wt/rig/patients.csv, 100000)
import datetime
import os
import random
import sys

SURNAMES = """Martin Bernard Thomas Petit Robert Richard Durand Dubois Moreau Laurent
Simon Michel Lefebvre Leroy Roux David Bertrand Morel Fournier Girard Bonnet Dupont
Lambert Fontaine Rousseau Vincent Muller Lefèvre Faure André Mercier Blanc Guérin Boyer
Garnier Chevalier François Legrand Gauthier Garcia Perrin Robin Clément Morin Nicolas
Henry Roussel Mathieu Gautier Masson Marchand Duval Denis Dumont Marie Lemaire Noël
Meyer Dufour Meunier Brun Blanchard Giraud Joly Rivière Lucas Brunet Gaillard Barbier
Arnaud Martinez Gérard Roche Renard Schmitt Roy Leroux Colin Vidal Caron Picard Roger
Fabre Aubert Lemoine Renaud Dumas Lacroix Olivier Philippe Bourgeois Pierre Benoît Rey
Leclerc Payet Rolland Leclercq Guillaume Lecomte Lopez Jean Dupuy Guillot Hubert Berger
Carpentier Sanchez Dupuis Moulin Louis Deschamps Huet Vasseur Perez Boucher Fleury
Royer Klein Jacquet Adam Paris Poirier Marty Aubry Guyot Carré Charles Renault Charpentier
Ménard Maillard Baron Bertin Bailly Hervé Schneider Fernandez Le Gall Collet Léger
Bouvier Julien Prévost Millet Perrot Daniel Le Roux Cousin Germain Breton Besson Langlois
Rémy Le Goff Pelletier Lévêque Perrier Leblanc Barré Lebrun Marchal Weber Mallet Hamon
Boulanger Jacob Monnier Michaud Rodriguez Guichard Gillet Étienne Grondin Poulain Tessier
Chevallier Collin Chauvin Da Silva Bouchet Gay Lemaître Bénard Maréchal Humbert Reynaud
Antoine Hoarau Perret Barthélemy Cordier Pichon Lejeune Gilbert Lamy Delaunay Pasquier
Carlier Laporte"""

FIRST_NAMES = """Jean Marie Pierre Michel André Philippe Jacques Nathalie Isabelle Sylvie
Catherine Françoise Alain Bernard Christophe Patrick Nicolas Daniel Christine Stéphane
Monique Sandrine Véronique Éric Frédéric Laurent Valérie Céline Julien Sébastien
Martine Nicole Anne Thierry David Jeanne Hélène Louis Paul Claude Chantal Sophie Camille
Léa Manon Emma Chloé Inès Sarah Lucas Hugo Théo Nathan Thomas Gabriel Raphaël Arthur
Louise Jade Zoé Alice Juliette Lina Rose Anaïs Émilie Aurélie Mathilde Élodie Céleste
Noël Gérard Jérôme Joël Agnès Brigitte Josiane Odile Gisèle Yvette Marcel René Roger
Henri Georges Lucien Maurice Raymond Suzanne Simone Germaine Odette Colette Denise
Paulette Yvonne Lucie Margaux Clément Maxime Antoine Alexandre Romain Quentin Benoît
Guillaume Mathieu Damien Adèle Margot Jacqueline Solène Maëlle Noémie Héloïse Gaëlle"""

# Lower case words without accents, so that every note has as many bytes as characters.
WORDS = """consultation suivi traitement controle tension arterielle douleur dos genou
epaule allergie pollen vaccin rappel grippe ordonnance renouvelee bilan sanguin analyse
resultat normal leger surpoids regime conseil sommeil fatigue stress toux fievre gorge
otite sinusite migraine vertiges examen clinique radio echographie kinesitherapie seances
arret travail certificat sport aptitude diabete glycemie cholesterol statine tabac sevrage
alcool modere activite physique marche quotidienne antecedents familiaux cardiaques
chirurgie appendicite fracture poignet entorse cheville asthme inhalateur eczema creme
lunettes vue dentiste revoir dans trois mois six semaines patient calme anxieux souriant
accompagne conjoint enfant mere pere rendez vous pris telephone courrier specialiste
cardiologue dermatologue rhumatologue pneumologue ophtalmologue gastro entero avis
demande attente reponse""".split()

FIRST_YEAR_DAY = datetime.date(1920, 1, 1).toordinal()
LAST_YEAR_DAY = datetime.date(2020, 12, 31).toordinal()
NOTES_LENGTH = 100


def note(rng, index):
    words = ["dossier", str(index + 1)]
    length = len(words[0]) + 1 + len(words[1])
    while length < NOTES_LENGTH:
        word = rng.choice(WORDS)
        words.append(word)
        length += 1 + len(word)
    text = " ".join(words)[:NOTES_LENGTH]
    if text.endswith(" "):
        text = text[:-1] + "."
    return text


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/work/wt/rig/patients.csv"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    surnames = SURNAMES.replace("Le ", "Le_").replace("Da ", "Da_").split()
    surnames = [s.replace("_", " ") for s in surnames]
    first_names = FIRST_NAMES.split()
    rng = random.Random(20270103)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    temp = out + ".part"
    with open(temp, "w", encoding="utf-8", newline="\n") as f:
        f.write("Nom;Prenom;Naissance;Notes\n")
        for i in range(count):
            nom = "%s %d" % (rng.choice(surnames), rng.randint(1, 40))
            prenom = rng.choice(first_names)
            born = datetime.date.fromordinal(rng.randint(FIRST_YEAR_DAY, LAST_YEAR_DAY))
            notes = note(rng, i)
            row = (nom, prenom, born.strftime("%d/%m/%Y"), notes)
            assert len(notes) == NOTES_LENGTH and not any(";" in v for v in row)
            f.write(";".join(row) + "\n")
    os.replace(temp, out)


if __name__ == "__main__":
    main()
