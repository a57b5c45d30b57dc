// The views targets share one precompiled Qt header, built with this otherwise empty unit.
